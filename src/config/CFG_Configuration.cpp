#include "config/CFG_Configuration.h"

#include "core/GLBL_GlobalDeclarations.h"

// Placeholder until the profile reader lands: every read gives its default.
QString CFG_ConfigPath() {
    return gsAppPath + QStringLiteral("\\Quillmere.INI");
}

QString CFG_NewBuffer() {
    return QString(CFG_BUFFER_SIZE, QLatin1Char(' '));
}

int32_t CFG_ReadProfile(const QString&, const QString& defaultValue, QString& buffer,
                        const QString&) {
    buffer = defaultValue + QChar(0) + buffer.mid(defaultValue.size() + 1);
    return static_cast<int32_t>(defaultValue.size());
}

int16_t CFG_BackgroundCount(const QString& buffer) {
    return static_cast<int16_t>(buffer.section(QChar(0), 0, 0).trimmed().toInt());
}

QString CFG_TextUpToTerminator(const QString& buffer) {
    return buffer.section(QChar(0), 0, 0).trimmed();
}

QString CFG_LevelsName(const QString& buffer) {
    QString t = buffer.trimmed();
    t.chop(1);
    return t;
}
