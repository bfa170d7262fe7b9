// The boxes that tell the user which entries were refused and why: one box for a single entry, and
// one summary for a run over the whole list, in which a reason shared by several entries is said
// once, followed by the entries it concerns.
#include "fileops/PackageSafety.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "platform/gui/ElidedText.h"
#include "platform/gui/MsgBox.h"

#include <QHash>
#include <QStringList>

namespace {

// The summary stays small enough for a screen of 1,024 pixels, also in a large desktop font: each
// reason and each name is cut, a reason lists a few of its entries and says how many more, and
// the reasons that would take the text past its budget are only counted.
constexpr int kNameChars = 40;
constexpr int kReasonChars = 300;
constexpr qsizetype kNamesPerReason = 8;
constexpr std::size_t kReasonsShown = 6;
constexpr qsizetype kTextBudget = 900;

QString refusedTitle(PKG_Action action) {
    return action == PKG_Action::Install ? QStringLiteral("Install Refused")
                                         : QStringLiteral("Uninstall Refused");
}

QString doneWord(PKG_Action action) {
    return action == PKG_Action::Install ? QStringLiteral("installed")
                                         : QStringLiteral("uninstalled");
}

// One reason and the names of the entries it concerns, in the order the run met them.
struct ReasonGroup {
    QString reason;
    QStringList names;
};

// A run over the whole list may refuse 32,767 entries, each for a reason of its own (the reason
// names the entry's folder), so a reason's group is found by hashing, not by a search.
std::vector<ReasonGroup> groupByReason(const std::vector<PKG_Refusal>& refusals) {
    std::vector<ReasonGroup> groups;
    QHash<QString, std::size_t> groupOf;
    for (const PKG_Refusal& r : refusals) {
        const auto found = groupOf.constFind(r.reason);
        if (found != groupOf.cend()) {
            groups[*found].names << r.name;
            continue;
        }
        groupOf.insert(r.reason, groups.size());
        groups.push_back(ReasonGroup{r.reason, {r.name}});
    }
    return groups;
}

// "Entries: "A", "B" and 3 more." below a reason; "Entry: "A"." for one.
QString namesLine(const QStringList& names) {
    QStringList shown;
    for (qsizetype k = 0; k < names.size() && k < kNamesPerReason; ++k)
        shown << QStringLiteral("\"%1\"").arg(gui::shownValue(names[k], kNameChars));
    QString line = (names.size() == 1 ? QStringLiteral("Entry: ") : QStringLiteral("Entries: ")) +
                   shown.join(QStringLiteral(", "));
    if (names.size() > kNamesPerReason)
        line += QStringLiteral(" and %1 more").arg(QString::number(names.size() - kNamesPerReason));
    return line + QLatin1Char('.');
}

} // namespace

void PKG_ShowRefusal(const CatalogRecord& entry, PKG_Action action, const QString& reason) {
    const QString text = QStringLiteral("\"%1\" was not %2.\n\n%3\n\nNothing was changed.")
                             .arg(gui::shownValue(entry.Name), doneWord(action), reason);
    MsgBox(text, MB_OK | MB_ICONEXCLAMATION, refusedTitle(action));
}

void PKG_ShowRefusals(const std::vector<PKG_Refusal>& refusals, PKG_Action action) {
    if (refusals.empty())
        return;
    const std::size_t count = refusals.size();
    QString text = count == 1 ? QStringLiteral("1 entry was not %1:\n").arg(doneWord(action))
                              : QStringLiteral("%1 entries were not %2:\n")
                                    .arg(QString::number(count), doneWord(action));
    const std::vector<ReasonGroup> groups = groupByReason(refusals);
    std::size_t shownGroups = 0;
    for (const ReasonGroup& g : groups) {
        const QString said = QStringLiteral("\n%1\n%2\n")
                                 .arg(gui::elideMiddle(g.reason, kReasonChars), namesLine(g.names));
        if (shownGroups > 0 &&
            (text.size() + said.size() > kTextBudget || shownGroups >= kReasonsShown))
            break;
        text += said;
        ++shownGroups;
    }
    if (shownGroups < groups.size()) {
        std::size_t others = 0;
        for (std::size_t k = shownGroups; k < groups.size(); ++k)
            others += static_cast<std::size_t>(groups[k].names.size());
        const std::size_t reasons = groups.size() - shownGroups;
        text += QStringLiteral("\n%1 more %2 for %3.\n")
                    .arg(QString::number(others),
                         others == 1 ? QStringLiteral("entry") : QStringLiteral("entries"),
                         reasons == 1 ? QStringLiteral("another reason")
                                      : QStringLiteral("%1 other reasons").arg(reasons));
    }
    text += QStringLiteral("\nNothing was changed for them.");
    MsgBox(text, MB_OK | MB_ICONEXCLAMATION, refusedTitle(action));
}
