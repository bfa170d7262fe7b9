#include "search/GEN_ParseStringIntoSearchArray.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "platform/Elements.h"
#include "platform/RuntimeError.h"
#include "platform/Strings.h"

using platform::add16;
using platform::element;
using platform::InStr;
using platform::Mid;
using platform::Right;
using platform::sub16;
using platform::toInt16;
using platform::Trim;

void GEN_AppendSearchTerm(errors::Protocol& p, const QString& criterion, const QString& term) {
    p.statement([&] { giSearchTermCount = add16(giSearchTermCount, 1); });
    p.statement([&] { gSearchTerms.resize(platform::slotsFor(giSearchTermCount)); });
    p.statement([&] { element(gSearchTerms, giSearchTermCount).Criterion = criterion; });
    p.statement([&] { element(gSearchTerms, giSearchTermCount).Term = term; });
}

bool GEN_ParseStringIntoSearchArray(const QString& criterion, const QString& text) {
    errors::Protocol p(QStringLiteral("GEN_GeneralRoutines"),
                       QStringLiteral("GEN_ParseStringIntoSearchArray"));
    bool result = false;

    // The scan state: the text W and its length, the scan position P, the last comma handled
    // Prev, the next comma C, and the remainder R (the candidate last term) with its length.
    QString W;
    int16_t WLen = 0;
    int16_t P = 0;
    int16_t Prev = 0;
    int16_t C = 0;
    QString R;
    int16_t RLen = 0;
    bool Done = false;
    QString piece;
    const QString comma = QStringLiteral(",");

    auto appendTerm = [&](const QString& term) { GEN_AppendSearchTerm(p, criterion, term); };

    p.run([&] {
        p.statement([&] { W = text; });
        p.statement([&] { P = 1; });
        p.statement([&] { Prev = 0; });
        p.statement([&] { R = W; });
        p.statement([&] { RLen = toInt16(R.size()); });
        p.statement([&] { WLen = toInt16(W.size()); });
        p.statement([&] { Done = false; });
        p.statement([&] { C = toInt16(InStr(P, W, comma)); });

        while (p.test([&] { return !Done && P <= WLen; })) {
            if (p.test([&] { return C == 0; })) {
                // No further comma: the remainder is the last term.
                if (p.test([&] { return RLen >= 1; }))
                    appendTerm(R);
                p.statement([&] { Done = true; });
            } else if (p.test([&] { return C == P; })) {
                // A comma right at the scan position: an empty piece. The remainder starts with
                // that comma; dropping its first character drops the comma and nothing else, and
                // the rest is not trimmed again.
                p.statement([&] { P = add16(P, 1); });
                p.statement([&] { R = Right(R, sub16(RLen, 1)); });
                p.statement([&] { RLen = toInt16(R.size()); });
            } else {
                // The piece strictly between the previous comma and comma C.
                p.statement([&] { piece = Trim(Mid(W, P, sub16(sub16(C, Prev), 1))); });
                p.statement([&] { P = add16(C, 1); });
                if (p.test([&] { return piece.size() > 0; }))
                    appendTerm(piece);
                p.statement([&] { R = Trim(Mid(W, P, sub16(WLen, C))); });
                p.statement([&] { RLen = toInt16(R.size()); });
            }
            p.statement([&] { Prev = C; });
            p.statement([&] { C = toInt16(InStr(P, W, comma)); });
        }
        p.statement([&] { result = true; });
    });
    return result;
}
