// A search with seven terms, one in each input of the search window, over the whole catalog with
// the main list rebuilt (cmdApplyFilter_Click), against the obvious code for it: a peer that holds
// the searched fields as strings of its own (decoded once, before its timing, as a program that
// keeps its records as strings would hold them), tests each with contains(term,
// Qt::CaseInsensitive), stops at an entry's first failing term, collects the matches and rebuilds
// the list the same way. Both run in the same process on the same catalog under the locale of the
// run (the suite runs them under C.UTF-8 and en_US.UTF-8), and the peer's results must be the
// filter's, entry for entry.
#include "BenchInputs.h"

#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/Elements.h"
#include "search/GEN_Filter.h"
#include "ui/frmMainForm.h"
#include "ui/frmSearchCriteria.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <array>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

struct Criterion {
    CatalogField field;
    QString term;
};

// Each term holds for a fair part of the catalog (a third to nearly all of it), so that about one
// entry in twelve holds all seven.
const std::vector<Criterion>& criteria() {
    static const std::vector<Criterion> list = {
        {&CatalogRecord::Category, QStringLiteral("ACTION")},
        {&CatalogRecord::Name, QStringLiteral("a")},
        {&CatalogRecord::Author, QStringLiteral("A")},
        {&CatalogRecord::Email, QStringLiteral("example")},
        {&CatalogRecord::Rating, QStringLiteral(".")},
        {&CatalogRecord::Description, QStringLiteral("Castle")},
        {&CatalogRecord::Review, QStringLiteral("river")},
    };
    return list;
}

// The main window loaded from the generated installation, as at start-up; the search window
// loaded with its seven inputs set.
frmSearchCriteria* loadProgram(int entries) {
    frmSearchCriteria::unload();
    frmMainForm::unload();
    GLBL_ClearGlobals();
    gsAppPath = bench::installationDir(entries);
    frmMainForm::instance();
    frmSearchCriteria* form = frmSearchCriteria::instance();
    const std::vector<Criterion>& c = criteria();
    form->cboCategory->setEditText(c[0].term);
    form->txtName->setText(c[1].term);
    form->txtAuthor->setText(c[2].term);
    form->txtEmail->setText(c[3].term);
    form->cboRating->setEditText(c[4].term);
    form->txtDescription->setText(c[5].term);
    form->txtReview->setText(c[6].term);
    return form;
}

void unloadProgram() {
    frmSearchCriteria::unload();
    frmMainForm::unload();
    GLBL_ClearGlobals();
}

// The peer's strings: for entry k (1-based) at k - 1, the fields of the seven criteria in order.
using DecodedCatalog = std::vector<std::array<QString, 7>>;

DecodedCatalog decodedCatalog() {
    DecodedCatalog decoded;
    decoded.reserve(static_cast<std::size_t>(giAllCount));
    for (int k = 1; k <= giAllCount; ++k) {
        const CatalogRecord& entry = platform::element(gAllRecords, k);
        std::array<QString, 7> fields;
        for (std::size_t i = 0; i < fields.size(); ++i)
            fields[i] = criteria()[i].field.of(entry);
        decoded.push_back(std::move(fields));
    }
    return decoded;
}

// The obvious search: every entry against the terms, case-insensitive containment, stopping at the
// first term that fails; the matches into the results, then the list rebuilt from them. Returns
// the entries (1-based) that matched.
std::vector<int> caseInsensitiveLoop(const DecodedCatalog& decoded) {
    std::vector<int> results;
    GLBL_ResetArray(gResultRecords);
    giResultCount = 0;
    const std::vector<Criterion>& terms = criteria();
    for (int k = 1; k <= giAllCount; ++k) {
        const std::array<QString, 7>& fields = decoded[static_cast<std::size_t>(k - 1)];
        bool all = true;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            if (!fields[i].contains(terms[i].term, Qt::CaseInsensitive)) {
                all = false;
                break;
            }
        }
        if (all) {
            gResultRecords.push_back(platform::element(gAllRecords, k));
            ++giResultCount;
            results.push_back(k);
        }
    }
    GLBL_ResetArray(gListRecords);
    giListCount = 0;
    GEN_CopyResultToListRecords();
    GEN_FillNameList();
    return results;
}

// The results as their packages (each entry's package is its own), in result order.
QStringList resultPackages() {
    QStringList packages;
    for (int r = 1; r <= giResultCount; ++r)
        packages << platform::element(gResultRecords, r).Package;
    return packages;
}

void BM_Search_cmdApplyFilter(benchmark::State& state) {
    frmSearchCriteria* form = loadProgram(static_cast<int>(state.range(0)));
    for (auto _ : state)
        form->cmdApplyFilter_Click();
    const QStringList filtered = resultPackages();
    if (frmMainForm::instance()->lstName->count() != filtered.size())
        state.SkipWithError("the list does not show every result");
    caseInsensitiveLoop(decodedCatalog());
    if (resultPackages() != filtered)
        state.SkipWithError("the filter's results differ from the case-insensitive loop's");
    state.counters["results"] = static_cast<double>(filtered.size());
    state.SetLabel(QLocale::system().name().toStdString());
    unloadProgram();
}

void BM_Search_CaseInsensitiveLoop(benchmark::State& state) {
    frmSearchCriteria* form = loadProgram(static_cast<int>(state.range(0)));
    const DecodedCatalog decoded = decodedCatalog();
    for (auto _ : state)
        benchmark::DoNotOptimize(caseInsensitiveLoop(decoded).data());
    const QStringList looped = resultPackages();
    form->cmdApplyFilter_Click();
    if (resultPackages() != looped)
        state.SkipWithError("the loop's results differ from the filter's");
    state.counters["results"] = static_cast<double>(looped.size());
    state.SetLabel(QLocale::system().name().toStdString());
    unloadProgram();
}

BENCHMARK(BM_Search_cmdApplyFilter)
    ->Arg(10000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_Search_CaseInsensitiveLoop)
    ->Arg(10000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace
