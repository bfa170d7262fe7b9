#include "core/GEN_CatalogReader.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "platform/FileStatements.h"
#include "platform/RuntimeError.h"

#include <algorithm>

// Each numbered step is one statement of the protocol, so Retry runs that step again and Ignore
// goes on with the next one. Reading the nine values of an entry is one statement: the values are
// stored into the nine variables as they are read, so when the read runs out of characters the
// variables it reached hold the new values and the others keep the previous entry's; Ignore then
// stores that mixture (one report per failed entry). The variables live for the whole call.
void GEN_FillAllRecordsArray() {
    errors::Protocol p(QStringLiteral("GEN_GeneralRoutines"),
                       QStringLiteral("GEN_FillAllRecordsArray"));
    int16_t fileNumber = 0;
    bool opened = false; // set once the open has succeeded
    QString sCategory, sName, sAuthor, sEmail, sRating, sDescription, sReview, sPackage,
        sInstallMethod;

    p.run([&] {
        p.statement([&] { giAllCount = 0; });               // 1
        p.statement([&] { GLBL_ResetArray(gAllRecords); }); // 2
        p.statement([&] {                                   // 3
            fileNumber = platform::FreeFile();
            platform::OpenForInput(gsAppPath + QStringLiteral("\\inputdat.txt"), fileNumber);
            opened = true;
            // Room for as many entries as the file could hold (nine values need at least nine
            // bytes), up to the most the count can reach, so the array is not moved as it grows.
            // Room not yet filled is address space only; no memory is used until an entry is.
            const qint64 most = platform::Lof(fileNumber) / 9 + 2;
            gAllRecords.reserve(static_cast<std::size_t>(std::min<qint64>(most, 32768)));
        });
        // A file that was never opened (the open failed and was ignored) has no characters left,
        // so the loop ends at once instead of reporting the same failure for ever.
        while (p.test([&] { return opened && !platform::Eof(fileNumber); })) { // 4
            p.statement([&] { giAllCount = platform::add16(giAllCount, 1); }); // 5
            p.statement([&] {                                                  // 6
                platform::Input(fileNumber, sCategory);
                platform::Input(fileNumber, sName);
                platform::Input(fileNumber, sAuthor);
                platform::Input(fileNumber, sEmail);
                platform::Input(fileNumber, sRating);
                platform::Input(fileNumber, sDescription);
                platform::Input(fileNumber, sReview);
                platform::Input(fileNumber, sPackage);
                platform::Input(fileNumber, sInstallMethod);
            });
            p.statement([&] { gAllRecords.resize(std::size_t(giAllCount) + 1); }); // 7
            p.statement([&] { gAllRecords.at(giAllCount).Category = sCategory; }); // 8
            p.statement([&] { gAllRecords.at(giAllCount).Name = sName; });
            p.statement([&] { gAllRecords.at(giAllCount).Author = sAuthor; });
            p.statement([&] { gAllRecords.at(giAllCount).Email = sEmail; });
            p.statement([&] { gAllRecords.at(giAllCount).Rating = sRating; });
            p.statement([&] { gAllRecords.at(giAllCount).Description = sDescription; });
            p.statement([&] { gAllRecords.at(giAllCount).Review = sReview; });
            p.statement([&] { gAllRecords.at(giAllCount).Package = sPackage; });
            p.statement([&] { gAllRecords.at(giAllCount).InstallMethod = sInstallMethod; });
        }
        p.statement([&] { platform::Close(fileNumber); }); // 9
    });                                                    // 10: the pop
}
