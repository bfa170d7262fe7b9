#pragma once
// The install records of one levels folder in the user's state folder: a small index of the
// entries installed there (what start-up reads) and one file list per entry (what the marks,
// Verify and Uninstall read), in a folder of its own named for the levels folder. A record that
// cannot be used (damaged, truncated, too large, edited to name another entry or a place outside
// the entry's folder) is told once, through REC_ReportProblem, and counts as no record.
//
// A store opened read-only (Verify) writes nothing, not even the state folder.
//
// Within a click (platform::Batch) the entries share one store for each levels folder: the index
// is read once, and each entry's change is appended to the folder's journal, one line written
// before the operation it marks goes on (so the program's death at any moment leaves every
// change made so far readable, an entry whose copy had begun incomplete), then folded into the
// index once, when the click ends. Every store reads the index and the journal together; a
// journal left by a click that was killed is folded by the next click's end.

#include "records/REC_Record.h"
#include "records/REC_StateFolder.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Where the problems of records go: the program's windows install a message box, the command
// line keeps the default (a line on stderr). Each problem is told once per run.
void REC_SetProblemSink(std::function<void(const QString&)> sink);
void REC_ReportProblem(const QString& key, const QString& text);

class REC_Store {
public:
    // `levels`: the levels folder as a native path, the same text each time for the same folder.
    explicit REC_Store(QString levels, bool readOnly = false);
    ~REC_Store();
    REC_Store(const REC_Store&) = delete;
    REC_Store& operator=(const REC_Store&) = delete;

    // The store of `levels` for the open click, shared by its entries and folded when the
    // click ends; a store of its own when no click is open.
    static std::shared_ptr<REC_Store> forClick(const QString& levels);

    const QString& levels() const { return mLevels; }

    // What the index says of the entry: installed (true), incomplete (false), or no record.
    std::optional<bool> state(const QString& package);
    // The entry's file list, when the index has it and it can be used.
    std::optional<REC_Record> record(const QString& package);

    // Writes the entry's file list, then the index. False (and a problem told) when the state
    // folder cannot be written: the install itself stands, only its record is lost. A complete
    // record's index is flushed to the disk before it replaces the old one (within a click's
    // batch, once when the click ends: platform::Batch::whenDone); an incomplete record,
    // written before an operation starts, is not waited for: a power cut may lose it, which loses
    // nothing but the proof that a partial folder left by that operation is the entry's own (it
    // then stays where it is). The program's death loses neither.
    bool write(const REC_Record& record);
    // The record, if any, marked incomplete (a new one, without items, when there is none).
    bool markIncomplete(const QString& package, const QByteArray& partial = {});
    // The same, given the entry's record as record() gave it just now: its list is not read again.
    bool markIncomplete(const QString& package, const QByteArray& partial,
                        std::optional<REC_Record> known);
    // Removes the entry's record.
    bool remove(const QString& package);

    // Where this levels folder's records lie, and the name of an entry's file list there.
    QString folderPath() const;
    static QByteArray listName(const QString& package);

private:
    // What the index and the journal say together: each entry's state, in the index's order.
    struct State {
        struct Entry {
            bool complete = false;
            qsizetype order = 0;  // its place in `order`
            bool started = false; // marked by the journal alone: `partial` holds, not its list's
            QByteArray partial;
        };
        QHash<QString, Entry> entries; // by Package
        std::vector<QString> order;    // a removed entry's place is left empty
        void set(const QString& package, bool complete);
        void start(const QString& package, const QByteArray& partial);
        void erase(const QString& package);
        void apply(const std::vector<REC_JournalLine>& changes);
    };
    const State& records();
    // Reads the index and the journal into `into`; false (the problem told) when either cannot
    // be used.
    bool load(State& into);
    bool change(const QString& package, REC_JournalLine::Change change, bool durable);
    // `known`: the entry's record as just read, or null to read it here where it is needed.
    bool mark(const QString& package, const QByteArray& partial, std::optional<REC_Record>* known);
    bool writeIndex(const State& from, bool durable);
    bool appendToJournal(const QByteArray& line, bool durable);
    std::optional<REC_Record> readList(const QString& package, bool missingIsNone);
    bool openJournal();
    // False when the journal could not be folded (it stays as it is).
    bool fold();
    int folder(bool make);
    void told(const QString& what, int error);

    QString mLevels;
    QByteArray mFolderName;
    bool mReadOnly;
    bool mHeld = false;     // the click's store: its changes go to the journal
    bool mRead = false;     // the index and the journal have been read
    bool mUnusable = false; // they could not be used: the first change writes the index afresh
    State mState;
    int mFd = -1;
    int mJournal = -1;        // the click's journal, open for appending
    bool mFoldFailed = false; // a fold within the click failed: the journal is not folded early
    REC_Spare mSpare;         // the click's spare file for the entries' lists
};
