#include "BenchInputs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <random>

#ifndef QUILLMERE_SOURCE_DIR
#error "QUILLMERE_SOURCE_DIR must name the source tree"
#endif

namespace bench {

namespace {

QTemporaryDir& tempDir() {
    static std::unique_ptr<QTemporaryDir> dir = [] {
        const QString base = qEnvironmentVariable("QUILLMERE_BENCH_TMP", QDir::tempPath());
        auto d = std::make_unique<QTemporaryDir>(base + QStringLiteral("/quillmere-bench-XXXXXX"));
        if (!d->isValid())
            qFatal("cannot make a temporary folder under %s", qPrintable(base));
        // QUILLMERE_BENCH_KEEP=1 keeps the inputs for a profiler run afterwards.
        d->setAutoRemove(qEnvironmentVariableIntValue("QUILLMERE_BENCH_KEEP") == 0);
        return d;
    }();
    return *dir;
}

const QStringList kWords = {
    QStringLiteral("castle"),    QStringLiteral("river"),      QStringLiteral("tower"),
    QStringLiteral("lantern"),   QStringLiteral("cellar"),     QStringLiteral("garden"),
    QStringLiteral("harbour"),   QStringLiteral("frozen"),     QStringLiteral("ancient"),
    QStringLiteral("clockwork"), QStringLiteral("mirror"),     QStringLiteral("crimson"),
    QStringLiteral("café"),      QStringLiteral("château"),    QStringLiteral("façade"),
    QStringLiteral("naïve"),     QStringLiteral("Zürich"),     QStringLiteral("señor"),
    QStringLiteral("crème"),     QStringLiteral("Ærøskøbing"), QStringLiteral("déjà"),
    QStringLiteral("the"),       QStringLiteral("of"),         QStringLiteral("with"),
    QStringLiteral("and"),       QStringLiteral("a"),          QStringLiteral("through"),
    QStringLiteral("keys"),      QStringLiteral("platforms"),  QStringLiteral("boss"),
    QStringLiteral("secret"),    QStringLiteral("passage"),    QStringLiteral("flooded"),
    QStringLiteral("moving"),    QStringLiteral("balanced"),   QStringLiteral("hard"),
    QStringLiteral("fair"),      QStringLiteral("ÉCLAIR"),     QStringLiteral("Öresund"),
    QStringLiteral("level"),     QStringLiteral("jumps"),      QStringLiteral("puzzles"),
};
const QStringList kCategories = {
    QStringLiteral("Action"),     QStringLiteral("Action/Adventure"),
    QStringLiteral("Puzzle"),     QStringLiteral("Exploration"),
    QStringLiteral("Énigme"),     QStringLiteral("Arena"),
    QStringLiteral("Speedrun"),   QStringLiteral("Story"),
    QStringLiteral("Non-Action"),
};
const QStringList kFirstNames = {
    QStringLiteral("Ann"),    QStringLiteral("Björn"),  QStringLiteral("Chloé"),
    QStringLiteral("Dmitri"), QStringLiteral("Eve"),    QStringLiteral("François"),
    QStringLiteral("Greta"),  QStringLiteral("Hamish"), QStringLiteral("Inés"),
};
const QStringList kLastNames = {
    QStringLiteral("Smith"),   QStringLiteral("Müller"),   QStringLiteral("O'Hara"),
    QStringLiteral("Lefèvre"), QStringLiteral("Nakamura"), QStringLiteral("Kowalski"),
    QStringLiteral("Brontë"),  QStringLiteral("García"),   QStringLiteral("Andersson"),
};

class Maker {
public:
    explicit Maker(uint32_t seed) : mRandom(seed) {}

    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(mRandom);
    }
    const QString& pick(const QStringList& list) {
        return list.at(between(0, static_cast<int>(list.size()) - 1));
    }
    bool oneIn(int n) { return between(1, n) == 1; }

    // Words up to a length in [low, high]; with `commas`, some words are followed by a comma.
    QString text(int low, int high, bool commas) {
        const int length = between(low, high);
        QString s;
        s.reserve(length + 16);
        while (s.size() < length) {
            if (!s.isEmpty())
                s += (commas && oneIn(6)) ? QStringLiteral(", ") : QStringLiteral(" ");
            s += pick(kWords);
        }
        s.truncate(length);
        while (s.endsWith(QLatin1Char(' ')) || s.endsWith(QLatin1Char(',')))
            s.chop(1);
        if (!s.isEmpty())
            s[0] = s[0].toUpper();
        return s;
    }

    // A value as the file holds it: a tenth are quoted with commas inside.
    QString value(int low, int high) {
        if (oneIn(10))
            return QLatin1Char('"') + text(low, high, true) + QLatin1Char('"');
        return text(low, high, false);
    }

private:
    std::mt19937 mRandom;
};

QByteArray catalogText(int entries) {
    Maker m(20240601u + static_cast<uint32_t>(entries));
    QString out;
    out.reserve(qsizetype(entries) * 900);
    for (int k = 1; k <= entries; ++k) {
        const QString first = m.pick(kFirstNames);
        const QString last = m.pick(kLastNames);
        QString name = m.value(10, 40);
        QString author = first + QLatin1Char(' ') + last;
        if (m.oneIn(10))
            author = QLatin1Char('"') + last + QStringLiteral(", ") + first + QLatin1Char('"');
        QString email = first.toLower() + QLatin1Char('.') + QString::number(k) +
                        QStringLiteral("@example.org");
        email.replace(QStringLiteral("é"), QStringLiteral("e"))
            .replace(QStringLiteral("ö"), QStringLiteral("o"))
            .replace(QStringLiteral("ç"), QStringLiteral("c"));
        const QString rating =
            QString::number(m.between(1, 10)) + (m.oneIn(2) ? QStringLiteral(".5") : QString());
        const QString package = QStringLiteral("Level") + QString::number(k);
        out += m.pick(kCategories) + QLatin1Char(',') + name + QLatin1Char(',') + author +
               QLatin1Char(',') + email + QLatin1Char(',') + rating + QLatin1Char(',') +
               m.value(200, 600) + QLatin1Char(',') + m.value(200, 600) + QLatin1Char(',') +
               package + QStringLiteral(",D\r\n");
    }
    // Every character above is in Latin-1, where Windows-1252 agrees with it.
    return out.toLatin1();
}

void writeOrDie(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void copyOrDie(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s to %s", qPrintable(from), qPrintable(to));
}

} // namespace

QString workDir() {
    return tempDir().path();
}

QString binDir() {
    return QCoreApplication::applicationDirPath();
}

QString catalogFile(int entries) {
    const QString path = workDir() + QStringLiteral("/catalog-%1.txt").arg(entries);
    if (!QFileInfo::exists(path))
        writeOrDie(path, catalogText(entries));
    return path;
}

QString installationDir(int entries) {
    const QString dir = workDir() + QStringLiteral("/installation-%1").arg(entries);
    if (QFileInfo::exists(dir + QStringLiteral("/inputdat.txt")))
        return dir;
    QDir().mkpath(dir);
    const QString sample = QStringLiteral(QUILLMERE_SOURCE_DIR "/demo/installation");
    for (const QFileInfo& f : QDir(sample).entryInfoList(QDir::Files))
        if (f.fileName() != QStringLiteral("inputdat.txt"))
            copyOrDie(f.filePath(), dir + QLatin1Char('/') + f.fileName());
    copyOrDie(catalogFile(entries), dir + QStringLiteral("/inputdat.txt"));
    return dir;
}

QString levelPack(int files, qint64 totalBytes) {
    const QString root = workDir() + QStringLiteral("/pack-%1-%2").arg(files).arg(totalBytes);
    if (QFileInfo::exists(root))
        return root;
    Maker m(7u);
    std::mt19937_64 bytes(11u);
    // Sizes around the mean, from a fifth of it to nine fifths, scaled to the total exactly.
    QList<qint64> sizes;
    qint64 sum = 0;
    for (int i = 0; i < files; ++i) {
        sizes << m.between(20, 180);
        sum += sizes.last();
    }
    qint64 written = 0;
    for (int i = 0; i < files; ++i) {
        qint64 size = sizes[i] * totalBytes / sum;
        if (i == files - 1)
            size = totalBytes - written;
        written += size;
        // Ten areas of ten folders (some a level deeper), ten files in each.
        QString folder = root + QStringLiteral("/area%1/part%2").arg(i / 100).arg(i / 10 % 10);
        if (i / 10 % 3 == 0)
            folder += QStringLiteral("/textures");
        QDir().mkpath(folder);
        QByteArray data(size, Qt::Uninitialized);
        for (qint64 j = 0; j < size; j += 8) {
            const uint64_t word = bytes();
            std::memcpy(data.data() + j, &word,
                        static_cast<std::size_t>(qMin<qint64>(8, size - j)));
        }
        writeOrDie(folder + QStringLiteral("/file%1.dat").arg(i), data);
    }
    return root;
}

} // namespace bench
