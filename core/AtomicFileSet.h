#pragma once

#include <optional>
#include <string>
#include <vector>

// Puts a set of new files into a folder all at once or not at all, and takes away the earlier
// files that the set supersedes. The files are written into a fresh hidden folder inside the
// target folder (so on the same file system), all flushed to the disk, and only then moved into
// place; a move that fails moves everything back, so the folder holds either the whole new set
// or everything it held before. Whatever is left in the hidden folder, new files after a
// failure or the earlier files after a success, goes with it when the set is destroyed.
// Signals that end the program must be held back by the caller while the set lives.
class AtomicFileSet {
public:
    AtomicFileSet() = default;
    ~AtomicFileSet();
    AtomicFileSet(const AtomicFileSet&) = delete;
    AtomicFileSet& operator=(const AtomicFileSet&) = delete;

    // A new file of the set, open for writing and owned by the set, or why it cannot be made.
    struct NewFile {
        int File = -1;
        std::optional<std::string> Error; // set exactly when File is -1
    };

    // Each step gives its failure as "cannot write PATH: reason".
    // Makes the hidden folder, named after label, inside folder.
    std::optional<std::string> Open(const std::string& folder, const std::string& label);
    NewFile Create(const std::string& name);
    // Flushes every file, then moves them into the folder, replacing files of the same names
    // (whose permissions they take), and moves the retired files out of it. A failure leaves
    // the folder as it was.
    std::optional<std::string> Commit(const std::vector<std::string>& retired);

private:
    struct Move {
        std::string From;
        std::string To;
    };
    std::optional<std::string> Outcome(bool ok) const;
    bool MakeStaging(const std::string& folder, const std::string& label);
    bool CommitAll(const std::vector<std::string>& retired);
    bool FlushAll();
    bool MoveAll(const std::vector<std::string>& retired);
    bool MoveOne(const std::string& from, const std::string& to);
    void UndoMoves();
    void KeepPermissions();
    bool Fail(const std::string& path, int error);
    std::string InFolder(const std::string& name) const;
    std::string Staged(const std::string& name) const;

    std::string m_Folder;
    std::string m_Staging; // empty until Open succeeds
    std::vector<std::string> m_Names;
    std::vector<int> m_Files; // one per name, -1 once closed
    std::vector<Move> m_Done; // the moves made so far, to undo on a failure
    std::string m_Error;
};
