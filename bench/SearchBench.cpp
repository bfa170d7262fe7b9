// A search with seven terms, one in each input of the search window, over the whole catalog with
// the main list rebuilt (cmdApplyFilter_Click), against a plain loop that lowers both sides with
// the same locale and tests containment for every entry and term. Both run in the same process on
// the same catalog, and the plain loop's results must be the filter's, entry for entry.
#include "BenchInputs.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "search/GEN_Filter.h"
#include "ui/frmMainForm.h"
#include "ui/frmSearchCriteria.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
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

// The entries (1-based) that hold every term by the plain rule.
std::vector<int> plainLoop() {
    const QLocale locale = QLocale::system();
    std::vector<QString> terms;
    for (const Criterion& c : criteria())
        terms.push_back(locale.toLower(c.term));
    std::vector<int> results;
    for (int k = 1; k <= giAllCount; ++k) {
        const CatalogRecord& entry = gAllRecords[static_cast<std::size_t>(k)];
        bool all = true;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            const QString field = locale.toLower(entry.*(criteria()[i].field));
            if (field.isEmpty() || !field.contains(terms[i]))
                all = false;
        }
        if (all)
            results.push_back(k);
    }
    return results;
}

bool sameAsFilter(const std::vector<int>& plain) {
    if (giResultCount != static_cast<int>(plain.size()))
        return false;
    for (std::size_t r = 0; r < plain.size(); ++r) {
        const CatalogRecord& got = gResultRecords[r + 1];
        const CatalogRecord& want = gAllRecords[static_cast<std::size_t>(plain[r])];
        if (got.Package != want.Package || got.Name != want.Name)
            return false;
    }
    return true;
}

void BM_Search_cmdApplyFilter(benchmark::State& state) {
    frmSearchCriteria* form = loadProgram(static_cast<int>(state.range(0)));
    for (auto _ : state)
        form->cmdApplyFilter_Click();
    if (!sameAsFilter(plainLoop()))
        state.SkipWithError("the filter's results differ from the plain rule's");
    if (frmMainForm::instance()->lstName->count() != giResultCount)
        state.SkipWithError("the list does not show every result");
    state.counters["results"] = giResultCount;
    unloadProgram();
}

void BM_Search_PlainLoop(benchmark::State& state) {
    frmSearchCriteria* form = loadProgram(static_cast<int>(state.range(0)));
    std::vector<int> results;
    for (auto _ : state) {
        results = plainLoop();
        benchmark::DoNotOptimize(results.data());
    }
    form->cmdApplyFilter_Click();
    if (!sameAsFilter(results))
        state.SkipWithError("the plain rule's results differ from the filter's");
    state.counters["results"] = static_cast<double>(results.size());
    unloadProgram();
}

BENCHMARK(BM_Search_cmdApplyFilter)
    ->Arg(10000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_Search_PlainLoop)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
