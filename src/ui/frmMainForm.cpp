#include "ui/frmMainForm.h"

#include "config/CFG_Configuration.h"
#include "core/GEN_CatalogReader.h"
#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/LibErr_ErrorLibrary.h"
#include "errors/Protocol.h"
#include "platform/Elements.h"
#include "platform/Logging.h"
#include "platform/NativePath.h"
#include "platform/RuntimeError.h"
#include "platform/gui/PictureFile.h"
#include "platform/gui/ProgramIcon.h"
#include "platform/gui/Twips.h"
#include "ui/DesignFont.h"
#include "ui/InstalledMark.h"
#include "ui/NameListBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <random>

namespace {
// The random generator of the window's load, seeded from the clock at each start.
std::mt19937& randomGenerator() {
    static std::mt19937 generator;
    return generator;
}

void Randomize() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    std::seed_seq seed{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
    randomGenerator().seed(seed);
}

// A single-precision value uniform in [0, 1): 24 random bits, each value exact in a float.
float Rnd() {
    return static_cast<float>(randomGenerator()() >> 8) * (1.0f / 16777216.0f);
}

QLabel* newBorderedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    label->setAutoFillBackground(true); // opaque over the background picture
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setIndent(3);
    return label;
}

QLineEdit* newDetailLine(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    return box;
}

QPlainTextEdit* newDetailText(QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setTabChangesFocus(true);
    return box;
}
} // namespace

frmMainForm* frmMainForm::instance() {
    return Holder::loadOnce();
}

bool frmMainForm::isLoaded() {
    return Holder::held();
}

void frmMainForm::unload() {
    delete Holder::detach();
}

namespace {
// A screen reader meets the main window as a frame named by its caption, as it meets any
// program's main window (a plain widget would be a "filler" with no name).
QAccessibleInterface* mainWindowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(frmMainForm::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}
} // namespace

frmMainForm::frmMainForm() : QWidget(nullptr) {
    static const bool accessible = [] {
        QAccessible::installFactory(mainWindowAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    createControls();
}

frmMainForm::~frmMainForm() {
    Holder::forget(this);
}

void frmMainForm::createControls() {
    using gui::twipsRect;
    setObjectName(QStringLiteral("frmMainForm"));
    setWindowIcon(gui::programIcon());
    // Client area 8985 x 5805 twips; a sizable border, but the controls keep their places.
    resize(twipsRect(0, 0, 8985, 5805).size());
    // The design sizes are made for a small dialog font; larger ones would not fit the 285-twip
    // text boxes.
    ui::keepDesignFont(this);

    lblSearchResults = newBorderedLabel(QStringLiteral("All/Search Results"), this);
    lblSearchResults->setAlignment(Qt::AlignCenter);
    lblSearchResults->setGeometry(twipsRect(120, 120, 2655, 255));

    lstName = new NameListBox(this);
    lstName->setGeometry(twipsRect(120, 480, 2655, 3960));
    ui::MARK_Attach(lstName);              // a tick before each installed folder entry
    lstName->setCaption(lblSearchResults); // "All Levels, 19 entries" for a screen reader

    cmdSearch = new QPushButton(QStringLiteral("&Search"), this);
    cmdSearch->setGeometry(twipsRect(120, 4680, 1215, 375));
    cmdReset = new QPushButton(QStringLiteral("&Reset"), this);
    cmdReset->setGeometry(twipsRect(120, 5280, 1215, 375));
    cmdInstall = new QPushButton(QStringLiteral("&Install"), this);
    cmdInstall->setGeometry(twipsRect(1560, 4680, 1215, 375));
    cmdUninstall = new QPushButton(QStringLiteral("&Uninstall"), this);
    cmdUninstall->setGeometry(twipsRect(1560, 5280, 1215, 375));
    chkAllInList = new QCheckBox(QStringLiteral("All In List"), this);
    chkAllInList->setAutoFillBackground(true);
    chkAllInList->setGeometry(twipsRect(3120, 5040, 1095, 255));
    cmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    cmdExit->setGeometry(twipsRect(7080, 5160, 1695, 375));
    for (QPushButton* b : {cmdSearch, cmdReset, cmdInstall, cmdUninstall, cmdExit})
        b->setAutoDefault(false);

    Label2 = newBorderedLabel(QStringLiteral("Name"), this);
    Label2->setGeometry(twipsRect(3120, 120, 1215, 255));
    Label7 = newBorderedLabel(QStringLiteral("Author"), this);
    Label7->setGeometry(twipsRect(3120, 480, 1215, 255));
    Label6 = newBorderedLabel(QStringLiteral("Email"), this);
    Label6->setGeometry(twipsRect(3120, 840, 1215, 255));
    Label1 = newBorderedLabel(QStringLiteral("Category"), this);
    Label1->setGeometry(twipsRect(3120, 1200, 1215, 255));
    Label4 = newBorderedLabel(QStringLiteral("Description"), this);
    Label4->setGeometry(twipsRect(3120, 1560, 1215, 255));
    Label5 = newBorderedLabel(QStringLiteral("Rating"), this);
    Label5->setGeometry(twipsRect(3120, 3120, 1215, 255));
    Label3 = newBorderedLabel(QStringLiteral("Review"), this);
    Label3->setGeometry(twipsRect(3120, 3480, 1215, 255));

    txtName = newDetailLine(this);
    txtName->setGeometry(twipsRect(4440, 120, 2475, 285));
    txtAuthor = newDetailLine(this);
    txtAuthor->setGeometry(twipsRect(4440, 480, 2475, 285));
    txtEmail = newDetailLine(this);
    txtEmail->setGeometry(twipsRect(4440, 840, 2475, 285));
    txtCategory = newDetailLine(this);
    txtCategory->setGeometry(twipsRect(4440, 1200, 2475, 285));
    txtDescription = newDetailText(this);
    txtDescription->setGeometry(twipsRect(4440, 1560, 4335, 1485));
    txtRating = newDetailLine(this);
    txtRating->setGeometry(twipsRect(4440, 3120, 2475, 285));
    txtReview = newDetailText(this);
    txtReview->setGeometry(twipsRect(4440, 3480, 4335, 1515));
    for (QLineEdit* box : {txtName, txtCategory, txtAuthor, txtEmail, txtRating})
        mDetailLines.emplace_back(box, kWholeValueChars);

    pbxCover = new QLabel(this);
    pbxCover->setObjectName(QStringLiteral("pbxCover"));
    pbxCover->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pbxCover->setLineWidth(1);
    pbxCover->setAutoFillBackground(true);
    pbxCover->setAlignment(Qt::AlignLeft | Qt::AlignTop); // natural size from the top-left
    pbxCover->setScaledContents(false);
    pbxCover->setGeometry(twipsRect(7320, 120, 1455, 1335));
    pbxCover->setAccessibleName(QStringLiteral("Cover"));
    pbxCover->setAccessibleDescription(QStringLiteral("The cover picture of the collection"));

    // Each detail box is named by the label beside it.
    const std::pair<QLabel*, QWidget*> labelled[] = {
        {Label2, txtName},        {Label7, txtAuthor}, {Label6, txtEmail}, {Label1, txtCategory},
        {Label4, txtDescription}, {Label5, txtRating}, {Label3, txtReview}};
    for (const auto& [label, box] : labelled)
        label->setBuddy(box);

    // The controls the user works with come first in the tab order; the detail boxes follow,
    // so that a long description can still be reached and scrolled from the keyboard.
    const QList<QWidget*> order = {
        lstName, cmdSearch, cmdReset, cmdInstall,  cmdUninstall,   chkAllInList, cmdExit,
        txtName, txtAuthor, txtEmail, txtCategory, txtDescription, txtRating,    txtReview};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Selection by mouse, arrow keys or program all come through the current-row change; a
    // click on the line that is already selected comes from the list itself.
    connect(lstName, &NameListBox::currentRowChanged, this, [this] { lstName_Click(); });
    connect(lstName, &NameListBox::selectedLineClicked, this, [this] { lstName_Click(); });
    connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
    connect(cmdInstall, &QPushButton::clicked, this, [this] { cmdInstall_Click(); });
    connect(cmdUninstall, &QPushButton::clicked, this, [this] { cmdUninstall_Click(); });
}

int16_t frmMainForm::BackgroundNumber(int16_t count, float r) {
    const double value = static_cast<double>(count) * static_cast<double>(r) + 1.0;
    return platform::toInt16(static_cast<int64_t>(std::floor(value)));
}

QPixmap frmMainForm::LoadPicture(const QString& programPath) {
    const QString path = platform::toNativePath(programPath);
    const gui::PictureRead read = gui::readPicture(path);
    switch (read.failure) {
    case gui::PictureRead::Failure::None:
        break;
    case gui::PictureRead::Failure::Missing:
        platform::raise(platform::ERR_FILE_NOT_FOUND);
    case gui::PictureRead::Failure::Unreadable:
    case gui::PictureRead::Failure::TooLarge:
        platform::raise(platform::ERR_PATH_FILE_ACCESS, gui::pictureFailureText(read));
    case gui::PictureRead::Failure::Invalid:
        platform::raise(platform::ERR_INVALID_PICTURE, gui::pictureFailureText(read));
    }
    // The picture is kept as the file gives it (a bitmap of 256 colours stays one byte a pixel);
    // drawing it gives the colours its palette says, as a picture of 32 bits would. A picture of
    // one bit a pixel is converted: kept so, it would be drawn as a mask in the pen's colour.
    if (read.image.depth() == 1)
        return QPixmap::fromImage(read.image);
    return QPixmap::fromImage(read.image, Qt::NoFormatConversion);
}

void frmMainForm::Form_Load() {
    errors::Protocol p(QStringLiteral("frmMainForm"), QStringLiteral("Form_Load"));
    QString buffer;
    int16_t count = 0;
    int16_t n = 0;
    QString backgroundFile;
    p.run([&] {
        p.statement(
            [&] { pbxCover->setPixmap(LoadPicture(gsAppPath + QStringLiteral("\\cover.bmp"))); });

        p.statement([&] {
            buffer = CFG_NewBuffer();
            CFG_ReadProfile(QStringLiteral("BACKGROUNDS"), QStringLiteral("0"), buffer,
                            CFG_ConfigPath());
        });
        p.statement([&] { count = CFG_BackgroundCount(buffer); });

        p.statement([&] { Randomize(); });
        p.statement([&] { n = BackgroundNumber(count, Rnd()); });

        p.statement([&] {
            buffer = CFG_NewBuffer();
            CFG_ReadProfile(QStringLiteral("BACKGND") + QString::number(n),
                            QStringLiteral("cover.bmp"), buffer, CFG_ConfigPath());
        });
        p.statement([&] { backgroundFile = CFG_TextUpToTerminator(buffer); });

        p.statement([&] {
            Picture = LoadPicture(gsAppPath + QStringLiteral("\\") + backgroundFile);
            update();
        });

        p.statement([&] {
            buffer = CFG_NewBuffer();
            CFG_ReadProfile(QStringLiteral("TITLEBAR"), QStringLiteral("Quillmere"), buffer,
                            CFG_ConfigPath());
        });
        p.statement([&] { setWindowTitle(CFG_TextUpToTerminator(buffer)); });

        p.statement([&] { GEN_FillAllRecordsArray(); });
        p.statement([&] { GEN_CopyAllToResultRecords(); });
        p.statement([&] { GEN_CopyAllToListRecords(); });
        p.statement([&] { GEN_FillNameList(); });
        p.statement([&] {
            lblSearchResults->setText(QStringLiteral("All Levels"));
            lstName->updateAccessibleName();
        });
        // The list has the focus when the window opens.
        p.statement([&] { lstName->setFocus(); });
    });
}

void frmMainForm::lstName_Click() {
    const int i = lstName->currentRow();
    const CatalogRecord& r = platform::element(gListRecords, i + 1);
    const QString lines[] = {r.Name, r.Category, r.Author, r.Email, r.Rating};
    for (std::size_t k = 0; k < mDetailLines.size(); ++k)
        mDetailLines[k].show(lines[k]);
    // A multi-line box lays out its whole text when shown; a catalog value of megabytes would
    // freeze the window, so these show at most as much as the single-line boxes hold.
    const int shown = txtName->maxLength();
    QString description = r.Description.left(shown + 1);
    QString review = r.Review.left(shown + 1);
    if (description.size() > shown || review.size() > shown)
        qCWarning(lcUi).nospace() << "the description or review of " << r.Name.left(shown)
                                  << " is shown cut to its first " << shown << " characters";
    description.truncate(shown);
    review.truncate(shown);
    ui::showDetailText(txtDescription, description);
    ui::showDetailText(txtReview, review);
}

void frmMainForm::cmdReset_Click() {
    GEN_CopyAllToListRecords();
    GEN_FillNameList();
    lblSearchResults->setText(QStringLiteral("All Levels"));
    lstName->updateAccessibleName();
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
    // Closing through the title bar ends the program, as Exit does.
    event->accept();
    LibErr_EndProgram();
}

QSize frmMainForm::centreOnScreen() {
    const QSize outer = frameGeometry().size();
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(ui::screenPosition(s->availableGeometry(), outer));
    return outer;
}

void frmMainForm::showEvent(QShowEvent* event) {
    mPlacement.shown();
    QWidget::showEvent(event);
}

bool frmMainForm::event(QEvent* event) {
    mPlacement.event(*this, *event);
    return QWidget::event(event);
}
