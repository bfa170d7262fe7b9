/*
 * Builds items that can share one held folder, and their paths for messages.
 */
#include "platform/shell/Item.h"

#include <QFile>

namespace platform::shell {

Item Item::in(std::shared_ptr<UniqueFd> folder, QByteArray name, QString folderPath,
              unsigned char type) {
    const int dir = folder->get();
    return Item{dir, std::move(name), std::move(folderPath), type, std::move(folder)};
}

Item Item::named(QByteArray other) const {
    // Type 0, since the listing's type belongs to the old name.
    return Item{dir, std::move(other), folder, 0, held};
}

QString Item::path() const {
    const QString n = QFile::decodeName(name);
    // The folder "/" gives "/a", not "//a".
    return folder.endsWith(QLatin1Char('/')) ? folder + n : folder + QLatin1Char('/') + n;
}

} // namespace platform::shell
