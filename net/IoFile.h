#pragma once
// The program's file layer: small file utilities and the file image `iofile`
// that carries one file between the disk, the protocol letters and the USB
// token. Every failure raises IOFileException, whose constructor logs it.
//
// Files are written through a temporary file and a rename with mode 0600:
// images carry keys and certificates as often as documents, and a crash
// must leave either the old file or the new one, never half of it.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TLetter;

//! True when the file can be opened for reading.
bool fileExists(const std::string& path);
//! The file's length in bytes; "getFileSize: stream == NULL" when it cannot be opened.
std::int64_t getFileSize(const std::string& path);
//! Overwrites every byte of the file with "-", flushes it to the disk and
//! deletes it. The whole file is overwritten, the first and last bytes too.
void AbsolutelyRemove(const std::string& path);
//! Copies source to target (mode 0600, through a temporary file). An existing
//! target stays untouched without overwrite; with deleteSource the source is
//! deleted after the copy.
void CopyFile(const std::string& source, const std::string& target, bool deleteSource, bool overwrite);
//! The full path of the n-th plain file (from 0) of a folder, in name order;
//! empty when there are fewer files.
std::string getFileByIndex(const std::string& folder, int n);
//! The text after the last of any delimiter; the whole text when there is none.
std::string afterLastDelimiter(std::string_view text, std::string_view delimiters);
//! The text up to and including the last delimiter; empty when there is none.
std::string beforeLastDelimiter(std::string_view text, std::string_view delimiters);
//! The text after the last "."; empty when there is none.
std::string getFileExt(std::string_view path);
//! The n-th part of a "/"-separated path counted from its end (1 = the file
//! name, 2 = its folder ...); the whole path when it has fewer parts.
std::string getPathPart(std::string_view path, int n);
//! The text up to and including the last "/"; empty when there is none.
std::string getFolderOfPath(std::string_view path);

//! The image of one file: where it is saved, its name and its bytes, with a
//! line view of the content. An image holds nothing open between operations.
class iofile {
public:
    //! The most bytes an image holds; a larger file is refused, never cut.
    static constexpr std::size_t MaxLength = 160500;

    iofile() = default;
    virtual ~iofile();
    iofile(const iofile&) = default;
    iofile& operator=(const iofile&) = default;

    //! folder = the path's folder, name = its last part, then load().
    void openF(const std::string& path);
    //! Reads folder + name whole.
    void load();
    //! The same as openF for a path split at its last "/".
    void loadF(const std::string& path);
    //! Writes the bytes to the path (0600, atomically).
    void saveF(const std::string& path) const;
    //! saveF(folder + name); an image without a folder to save in raises.
    void save() const;
    void setFolder(const std::string& folder) { folder_ = folder; }
    std::string getFullName() const { return folder_ + name_; }
    void remove() const;
    void absolutelyRemove() const;

    //! The line view: lines end at LF (a CR before it is dropped), the bytes
    //! mapped from code page 866 to 1251; with dropEmpty empty lines are left out.
    void getLines(bool dropEmpty);
    //! The bytes become the lines, each ended by CR LF or LF, except the last.
    void setLines(bool crlf);
    void insertLine(const std::string& text, std::size_t index);
    //! Splits off the first line at its first blank: (key, value).
    std::pair<std::string, std::string> takeHeader();
    //! Puts "key value" in front of the content.
    void putHeader(const std::string& key, const std::string& value);

    //! Sends the image (folder, name, bytes) as file operation `sub`; the
    //! letter's builder sends it. Returns the length.
    std::int32_t toLetter(TLetter& letter, std::uint8_t sub) const;

    const std::string& Folder() const { return folder_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    std::string_view Data() const { return data_; }
    std::int32_t Length() const { return static_cast<std::int32_t>(data_.size()); }
    //! Replaces the bytes; more than MaxLength raises.
    void SetData(std::string bytes);
    const std::vector<std::string>& Lines() const { return lines_; }

protected:
    std::string folder_;
    std::string name_;
    std::string data_;
    std::vector<std::string> lines_;

private:
    void Read(const std::string& path);
};

//! An image loaded from a local file to be sent.
class outgoingfile : public iofile {
public:
    explicit outgoingfile(const std::string& path) { openF(path); }
};

//! An image read from a received letter: the server's folder text is kept
//! apart and never decides where the image is saved (setFolder does), and
//! the name is made bare before anything else sees it.
class incomingfile : public iofile {
public:
    //! Reads folder text, name, length and bytes from the letter's next
    //! fields; a name that can be no local file raises IOFileException.
    explicit incomingfile(TLetter& letter);
    //! The same, for an image that is never saved: its name is kept bare
    //! when it can be, else left empty (and save() then raises).
    struct Unsaved {};
    incomingfile(TLetter& letter, Unsaved);
    //! The name as the server sent it (for the log and nothing else).
    const std::string& ServerName() const { return serverName_; }
    //! The folder text the server sent, for the log and nothing else.
    const std::string& ServerFolder() const { return serverFolder_; }

private:
    void Read(TLetter& letter);
    std::string serverFolder_;
    std::string serverName_;
};

//! The name with its folder part cut off; an empty result raises
//! IOFileException naming `what`. Every name from outside passes here.
std::string BareNameOrThrow(std::string_view name, const char* what);

//! The most bytes of a local name made from a server's name: the file
//! system takes 255, and the program puts up to 8 bytes in front of a
//! document's name (its signature's "sign_n_") and up to 14 after it (its
//! temporary file's ".tmp<pid>"; ".part" while it downloads).
inline constexpr std::size_t MaxLocalNameBytes = 255 - 8 - 14;

//! The name a file the server names is stored under: its bare name
//! (BareFileName), or, for one longer than MaxLocalNameBytes, its start
//! (whole characters), "~", 16 hex digits of a digest of the whole name and
//! its extension, which no other name shortens to. Empty for a name that
//! can be no file (none left, ".", "..", a zero byte in it).
std::string LocalFileName(std::string_view serverName);

//! A server's name as the log and the boxes show it: a zero byte in it is
//! written as the two characters \0, so that the text is not cut there.
std::string ShownFileName(std::string_view serverName);
