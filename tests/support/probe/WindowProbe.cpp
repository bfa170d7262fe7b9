// Loaded by Qt into a started program as a generic plugin (QT_QPA_GENERIC_PLUGINS=quillmereprobe,
// QT_PLUGIN_PATH naming the folder above "generic/"). With QUILLMERE_WALK_LOG set it starts the
// scripted user (ScriptedUser.cpp) instead, which works the program and ends it with Exit.
// Otherwise, each time the event loop is about to wait,
// it writes the shown top-level windows to the file QUILLMERE_PROBE_LOG names (a JSON array of
// class, object name, title, whether exposed, and the lines of its list boxes); then
// bench::exitWhenIdle ends the process with 0 as soon as every shown window is painted. The last
// state written is therefore the one the program had when it became idle.
#include "IdleExit.h"
#include "ProbeParts.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <QWindow>
#include <QtGui/qgenericplugin.h>

namespace {

void writeShownWindows() {
    QJsonArray windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        int lines = 0;
        for (const QAbstractItemView* list : w->findChildren<QAbstractItemView*>())
            lines += list->model() ? list->model()->rowCount() : 0;
        windows.append(QJsonObject{
            {QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className())},
            {QStringLiteral("name"), w->objectName()},
            {QStringLiteral("title"), w->windowTitle()},
            {QStringLiteral("exposed"), w->windowHandle() && w->windowHandle()->isExposed()},
            {QStringLiteral("listLines"), lines}});
    }
    QFile log(qEnvironmentVariable("QUILLMERE_PROBE_LOG"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        log.write(QJsonDocument(windows).toJson(QJsonDocument::Compact));
}

} // namespace

class WindowProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "WindowProbe.json")
public:
    QObject* create(const QString&, const QString&) override {
        if (!qEnvironmentVariableIsEmpty("QUILLMERE_WALK_LOG")) {
            probe::startScriptedUser();
            return new QObject;
        }
        // The note is connected first, so it is written before the idle exit ends the process.
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, writeShownWindows);
        bench::exitWhenIdle();
        return new QObject;
    }
};

#include "WindowProbe.moc"
