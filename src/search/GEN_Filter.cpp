#include "search/GEN_Filter.h"

#include <algorithm>

const std::array<GEN_Criterion, kCriterionFieldCount> GEN_CRITERIA = [] {
    std::array<GEN_Criterion, kCriterionFieldCount> criteria{};
    std::copy_n(kCatalogFields.begin(), kCriterionFieldCount, criteria.begin());
    return criteria;
}();

namespace {
int criterionIndexOfField(CatalogField field) {
    for (std::size_t i = 0; i < GEN_CRITERIA.size(); ++i)
        if (GEN_CRITERIA[i].field == field)
            return static_cast<int>(i);
    return -1;
}

bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}
} // namespace

CatalogField GEN_FieldOfCriterion(const QString& criterion) {
    for (const GEN_Criterion& c : GEN_CRITERIA)
        if (criterion == QLatin1String(c.name))
            return c.field;
    return nullptr;
}

QString GEN_LowerText(const QString& text) {
    return QLocale::system().toLower(text);
}

bool GEN_LoweredTermHolds(const QString& loweredField, const QString& loweredTerm) {
    if (loweredField.isEmpty() || loweredField.size() < loweredTerm.size())
        return false;
    return loweredField.contains(loweredTerm);
}

bool GEN_TermHolds(const QString& field, const QString& term) {
    return GEN_LoweredTermHolds(GEN_LowerText(field), GEN_LowerText(term));
}

GEN_Lowerer::GEN_Lowerer() : mLocale(QLocale::system()) {
    // Some locales lower the Latin capitals differently (Turkish I to dotless i); only where the
    // locale maps A-Z to a-z letter for letter may ASCII text be lowered directly.
    mAsciiIsPlain = mLocale.toLower(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) ==
                    QLatin1String("abcdefghijklmnopqrstuvwxyz");
}

QString GEN_Lowerer::lower(const QString& text) const {
    if (mAsciiIsPlain && isAscii(text)) {
        QString lowered = text;
        // Detaches once; nothing to change leaves the shared text as it was.
        const QChar* src = text.constData();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = src[i].unicode();
            if (c >= u'A' && c <= u'Z') {
                QChar* out = lowered.data();
                for (qsizetype j = i; j < text.size(); ++j) {
                    const char16_t d = out[j].unicode();
                    if (d >= u'A' && d <= u'Z')
                        out[j] = QChar(static_cast<char16_t>(d + (u'a' - u'A')));
                }
                break;
            }
        }
        return lowered;
    }
    return mLocale.toLower(text);
}

GEN_EntryMatcher::GEN_EntryMatcher(const GEN_Lowerer& lowerer) : mLowerer(lowerer) {}

void GEN_EntryMatcher::setTerms(const std::vector<GEN_PreparedTerm>& terms) {
    mTerms = &terms;
    mSlotOfTerm.clear();
    mSlotOfTerm.reserve(terms.size());
    for (const GEN_PreparedTerm& t : terms)
        mSlotOfTerm.push_back(t.field ? criterionIndexOfField(t.field) : -1);
    mEntry = nullptr;
}

void GEN_EntryMatcher::startEntry(const CatalogRecord* entry) {
    mEntry = entry;
    if (++mCurrent == 0) { // the stamp wrapped: forget everything
        mStamp.fill(0);
        mCurrent = 1;
    }
}

bool GEN_EntryMatcher::holds(std::size_t i) {
    const int slot = mSlotOfTerm.at(i);
    if (slot < 0 || !mEntry || !mTerms)
        return false;
    const std::size_t s = static_cast<std::size_t>(slot);
    if (mStamp[s] != mCurrent) {
        mLowered[s] = mLowerer.lower(mEntry->*(GEN_CRITERIA[s].field));
        mStamp[s] = mCurrent;
    }
    return GEN_LoweredTermHolds(mLowered[s], mTerms->at(i).loweredTerm);
}
