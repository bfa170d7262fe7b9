#pragma once
// Archives made by the tests themselves, with libarchive's writer: any name, kind, mode and
// bytes an archive can say, hostile ones included.

#include "platform/archive/ArchiveReader.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTest>
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

Q_DECLARE_METATYPE(platform::archive::ArchiveFormat)

namespace archivetest {

using platform::archive::ArchiveFormat;

struct Entry {
    enum Kind { File, Folder, Link, HardLink, Fifo, Device };
    QByteArray name;
    Kind kind = File;
    QByteArray data; // a file's bytes
    mode_t mode = 0644;
    QByteArray target; // a link's text, a hard link's entry
    qint64 zeros = 0;  // further bytes of zeros after `data`
    // The stretches of `data` that hold data (offset, length), the rest holes: a sparse file.
    QList<QPair<qint64, qint64>> stretches = {};
};

inline Entry file(QByteArray name, QByteArray data = "x", mode_t mode = 0644) {
    return {std::move(name), Entry::File, std::move(data), mode, {}, 0};
}
inline Entry folder(QByteArray name, mode_t mode = 0755) {
    return {std::move(name), Entry::Folder, {}, mode, {}, 0};
}
inline Entry linkEntry(QByteArray name, QByteArray target) {
    return {std::move(name), Entry::Link, {}, 0777, std::move(target), 0};
}
inline Entry hardLink(QByteArray name, QByteArray target) {
    return {std::move(name), Entry::HardLink, {}, 0644, std::move(target), 0};
}

// The extension of each format, as a pack's archive is named.
inline QString extensionOf(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::Zip:
        return QStringLiteral(".zip");
    case ArchiveFormat::SevenZip:
        return QStringLiteral(".7z");
    case ArchiveFormat::Tar:
        return QStringLiteral(".tar");
    case ArchiveFormat::TarGz:
        return QStringLiteral(".tar.gz");
    case ArchiveFormat::TarXz:
        return QStringLiteral(".tar.xz");
    case ArchiveFormat::TarZst:
        return QStringLiteral(".tar.zst");
    }
    return {};
}

// One row per format, named by its extension, for a table over every format.
inline void formatRows() {
    QTest::addColumn<ArchiveFormat>("format");
    for (ArchiveFormat f : {ArchiveFormat::Zip, ArchiveFormat::SevenZip, ArchiveFormat::Tar,
                            ArchiveFormat::TarGz, ArchiveFormat::TarXz, ArchiveFormat::TarZst})
        QTest::newRow(qPrintable(extensionOf(f))) << f;
}

// Writes `entries` in order as an archive of `format` at `path`; false when the writer refused.
inline bool write(const QString& path, ArchiveFormat format, const QList<Entry>& entries) {
    archive* a = archive_write_new();
    switch (format) {
    case ArchiveFormat::Zip:
        archive_write_set_format_zip(a);
        break;
    case ArchiveFormat::SevenZip:
        archive_write_set_format_7zip(a);
        break;
    default:
        archive_write_set_format_pax_restricted(a);
        break;
    }
    if (format == ArchiveFormat::TarGz)
        archive_write_add_filter_gzip(a);
    if (format == ArchiveFormat::TarXz)
        archive_write_add_filter_xz(a);
    if (format == ArchiveFormat::TarZst)
        archive_write_add_filter_zstd(a);
    bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    const QByteArray zeros(1 << 20, '\0');
    for (const Entry& e : entries) {
        if (!ok)
            break;
        archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, e.name.constData());
        const qint64 size = e.kind == Entry::File ? e.data.size() + e.zeros : 0;
        switch (e.kind) {
        case Entry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            break;
        case Entry::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Entry::Link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_copy_symlink(entry, e.target.constData());
            break;
        case Entry::HardLink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_copy_hardlink(entry, e.target.constData());
            break;
        case Entry::Fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        case Entry::Device:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        }
        archive_entry_set_perm(entry, e.mode);
        archive_entry_set_size(entry, size);
        archive_entry_set_mtime(entry, 1700000000, 0);
        for (const auto& [offset, length] : e.stretches)
            archive_entry_sparse_add_entry(entry, offset, length);
        ok = archive_write_header(a, entry) >= ARCHIVE_WARN;
        if (ok && !e.data.isEmpty())
            ok = archive_write_data(a, e.data.constData(), e.data.size()) == e.data.size();
        for (qint64 left = e.zeros; ok && left > 0; left -= zeros.size()) {
            const qint64 n = std::min<qint64>(left, zeros.size());
            ok = archive_write_data(a, zeros.constData(), n) == n;
        }
        archive_entry_free(entry);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

} // namespace archivetest
