#include "ui/frmMainForm.h"

#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/LibErr_ErrorLibrary.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
frmMainForm* gMainForm = nullptr;
}

frmMainForm* frmMainForm::instance() {
    if (!gMainForm) {
        gMainForm = new frmMainForm();
        gMainForm->Form_Load();
    }
    return gMainForm;
}

bool frmMainForm::isLoaded() {
    return gMainForm != nullptr;
}

void frmMainForm::unload() {
    if (gMainForm) {
        frmMainForm* f = gMainForm;
        gMainForm = nullptr;
        delete f;
    }
}

frmMainForm::frmMainForm() : QWidget(nullptr) {
    createControls();
}

frmMainForm::~frmMainForm() {
    if (gMainForm == this)
        gMainForm = nullptr;
}

void frmMainForm::createControls() {
    lblSearchResults = new QLabel(QStringLiteral("All/Search Results"), this);
    lstName = new QListWidget(this);
    cmdSearch = new QPushButton(QStringLiteral("&Search"), this);
    cmdReset = new QPushButton(QStringLiteral("&Reset"), this);
    cmdInstall = new QPushButton(QStringLiteral("&Install"), this);
    cmdUninstall = new QPushButton(QStringLiteral("&Uninstall"), this);
    chkAllInList = new QCheckBox(QStringLiteral("All In List"), this);
    cmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    Label1 = new QLabel(QStringLiteral("Category"), this);
    Label2 = new QLabel(QStringLiteral("Name"), this);
    Label3 = new QLabel(QStringLiteral("Review"), this);
    Label4 = new QLabel(QStringLiteral("Description"), this);
    Label5 = new QLabel(QStringLiteral("Rating"), this);
    Label6 = new QLabel(QStringLiteral("Email"), this);
    Label7 = new QLabel(QStringLiteral("Author"), this);
    txtName = new QLineEdit(this);
    txtAuthor = new QLineEdit(this);
    txtEmail = new QLineEdit(this);
    txtCategory = new QLineEdit(this);
    txtDescription = new QPlainTextEdit(this);
    txtRating = new QLineEdit(this);
    txtReview = new QPlainTextEdit(this);
    pbxCover = new QLabel(this);
    connect(lstName, &QListWidget::currentRowChanged, this, [this] { lstName_Click(); });
    connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
    connect(cmdInstall, &QPushButton::clicked, this, [this] { cmdInstall_Click(); });
    connect(cmdUninstall, &QPushButton::clicked, this, [this] { cmdUninstall_Click(); });
}

void frmMainForm::Form_Load() {
    setWindowTitle(QStringLiteral("Quillmere"));
    GEN_CopyAllToResultRecords();
    GEN_CopyAllToListRecords();
    GEN_FillNameList();
    lblSearchResults->setText(QStringLiteral("All Levels"));
}

void frmMainForm::lstName_Click() {
    const int i = lstName->currentRow();
    const CatalogRecord& r = gListRecords.at(static_cast<std::size_t>(i + 1));
    txtName->setText(r.Name);
    txtCategory->setText(r.Category);
    txtAuthor->setText(r.Author);
    txtEmail->setText(r.Email);
    txtRating->setText(r.Rating);
    txtDescription->setPlainText(r.Description);
    txtReview->setPlainText(r.Review);
}

void frmMainForm::cmdReset_Click() {
    GEN_CopyAllToListRecords();
    GEN_FillNameList();
    lblSearchResults->setText(QStringLiteral("All Levels"));
}

void frmMainForm::cmdExit_Click() {
    LibErr_EndProgram();
}

void frmMainForm::paintEvent(QPaintEvent*) {
    if (!Picture.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, Picture);
    }
}

void frmMainForm::closeEvent(QCloseEvent* event) {
    event->accept();
    LibErr_EndProgram();
}
