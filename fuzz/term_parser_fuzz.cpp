// The search-term parser: any text of up to 32,766 characters (the inputs that cannot raise) split
// into terms, twice in a row with two criteria as the filter does. The terms must be the ones the
// splitting rules give, written out here independently. The parser runs under the error protocol;
// an error message coming up at all is a finding, so the run stops there instead of waiting.
#include "FuzzApplication.h"
#include "FuzzSupport.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "errors/LibErr_ErrorLibrary.h"
#include "search/GEN_ParseStringIntoSearchArray.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QStringList>
#include <cstddef>
#include <cstdint>

using namespace fuzzsupport;

namespace {

class NoModals : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched))
            fail("no message comes up for a text that cannot overflow", gsDlgMessage);
        return false;
    }
};

QString trimSpaces(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.sliced(b, e - b).toString();
}

// The terms by the rules: pieces between commas trimmed, empty ones dropped; the text after the
// last comma trimmed, except that after a comma that starts the text or follows another comma it
// keeps its leading spaces (and, when only commas come before it, its trailing ones too).
QStringList expectedTerms(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(','));
    if (pieces.size() == 1)
        return text.isEmpty() ? QStringList{} : QStringList{text};
    QStringList terms;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const QString t = trimSpaces(pieces[i]);
        if (!t.isEmpty())
            terms << t;
    }
    const QString& last = pieces.back();
    const qsizetype lastComma = text.size() - last.size() - 1;
    QString term;
    if (lastComma == 0 || text[lastComma - 1] == QLatin1Char(',')) {
        bool onlyCommasBefore = true;
        for (qsizetype k = 0; k < lastComma; ++k)
            onlyCommasBefore = onlyCommasBefore && text[k] == QLatin1Char(',');
        term = last;
        if (!onlyCommasBefore)
            while (term.endsWith(QLatin1Char(' ')))
                term.chop(1);
    } else {
        term = trimSpaces(last);
    }
    if (!term.isEmpty())
        terms << term;
    return terms;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureApplication<NoModals>();
    // The first byte splits the input into two texts.
    if (size < 1)
        return 0;
    const size_t cut = std::min<size_t>(data[0], size - 1);
    const QString first =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(cut))
            .left(32766);
    const QString second = QString::fromUtf8(reinterpret_cast<const char*>(data + 1 + cut),
                                             static_cast<qsizetype>(size - 1 - cut))
                               .left(32766);
    gSearchTerms.assign(1, SearchTerm{});
    giSearchTermCount = 0;

    check(GEN_ParseStringIntoSearchArray(QStringLiteral("Name"), first), "the text is scanned");
    check(GEN_ParseStringIntoSearchArray(QStringLiteral("Author"), second), "the text is scanned");

    const QStringList a = expectedTerms(first), b = expectedTerms(second);
    check(giSearchTermCount == a.size() + b.size() &&
              gSearchTerms.size() == static_cast<size_t>(giSearchTermCount) + 1,
          "one entry per term", QString::number(giSearchTermCount));
    for (qsizetype i = 0; i < a.size() + b.size(); ++i) {
        const SearchTerm& t = gSearchTerms[static_cast<size_t>(i) + 1];
        const bool inFirst = i < a.size();
        check(t.Criterion == (inFirst ? QLatin1String("Name") : QLatin1String("Author")),
              "each term has its own criterion");
        check(t.Term == (inFirst ? a[i] : b[i - a.size()]), "the terms follow the rules",
              t.Term + QStringLiteral(" | ") + (inFirst ? first : second));
    }
    check(glProcStackCount == 0, "the trace stack is back where it was");
    return 0;
}
