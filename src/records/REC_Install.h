#pragma once
// The record's part in an Install and an Uninstall of a folder entry. Before the copy or the
// delete the entry's record is marked incomplete (so a kill, a cancel or an error leaves it so);
// a completed Install records what it installed, a completed Uninstall removes the record, and a
// first Install that did not complete, which leaves nothing, leaves no record either.
//
// A first Install fills its folder under a partial name that the record holds before the copy
// starts: that name, in this entry's record and no entry's own, is the proof that a partial
// folder left by a killed copy is this entry's, and the only one an Install or Uninstall of the
// entry removes.

#include <QByteArray>
#include <QString>

class REC_Store;
namespace platform {
struct CopyAccount;
}

struct REC_InstallStart {
    bool first = false;    // no folder stood under the entry's name
    QByteArray partial;    // the name the first copy fills its folder under
    QByteArray ownPartial; // this entry's partial folder left by an earlier copy, if any
};

// `levels`: the held levels folder.
REC_InstallStart REC_BeginInstall(REC_Store& store, const QString& package, int levels);
// `completed`: the copy reported success and nothing was aborted. `pack`: the entry's held folder
// beside the program (-1 when not at hand). `account`: what the copy made, as it tells it (null:
// none). A completed install records what its copy made where the account is whole and lies in
// the folder that stands under the entry's name; anywhere else (an archive, a copy whose account
// is not whole) the entry's folder is walked for it. Either way the record is the same: a first
// install's everything beneath its folder, a replacement's only the pack's items.
void REC_EndInstall(REC_Store& store, const REC_InstallStart& start, const QString& package,
                    int levels, int pack, bool completed,
                    const platform::CopyAccount* account = nullptr);
// How many completed installs were recorded by a walk of the entry's folder, since the program
// started.
int REC_InstallWalks();

struct REC_UninstallStart {
    bool folder = false;   // something stands under the entry's name
    QByteArray ownPartial; // this entry's partial folder left by a killed copy, if any
};

REC_UninstallStart REC_BeginUninstall(REC_Store& store, const QString& package, int levels);
// Removes the record once neither the entry's folder nor its partial folder is there.
void REC_EndUninstall(REC_Store& store, const REC_UninstallStart& start, const QString& package,
                      int levels);

// A partial folder name of the kind the copy makes, new for this install.
QByteArray REC_NewPartialName();
