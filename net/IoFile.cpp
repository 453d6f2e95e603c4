/*
 * Moves whole files between the disk, memory and the protocol's letters, and works out the local
 * names they are stored under. An image takes its bytes from a path or, for incomingfile, from a
 * received packet. Saving and sending use data_ alone, while lines_ is a separate working copy:
 * getLines fills it from data_, and an edit to it counts only once setLines has joined it back.
 * Descriptors live in Fd for the length of one function. Queries such as fileExists and
 * getFileByIndex answer false or empty on failure, while operations that write or delete files
 * throw.
 */
#include "net/IoFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "core/CodePageTables.h"
#include "core/Exceptions.h"
#include "core/Packet.h"
#include "net/Letter.h"
#include "platform/Paths.h"

namespace {

// A file descriptor closed on every way out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Two owners would close the same number twice, and the second close could hit a descriptor
    // opened in between.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    //! Closes now; false when the close reports an error.
    bool Close() {
        const int fd = fd_;
        // Cleared before the close, so that the destructor does not close the number again even
        // when this close reports an error.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// A write may accept fewer bytes than asked, so the loop advances by what was taken until nothing
// is left. EINTR means that a signal came before any byte was written, so the same range is tried
// again.
bool WriteAll(int fd, const char* bytes, std::size_t n) {
    while (n != 0) {
        const ssize_t w = ::write(fd, bytes, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Repeats the read only when a signal interrupted it. The result may be shorter than n, 0 at the
// end of the file or negative on an error, so callers loop until they have what they need.
ssize_t ReadSome(int fd, char* buffer, std::size_t n) {
    for (;;) {
        const ssize_t r = ::read(fd, buffer, n);
        if (r >= 0 || errno != EINTR) return r;
    }
}

// The temporary file lies in the target's own folder, because rename replaces a file in one step
// only within one file system. The process id keeps two running programs apart.
std::string TempNameFor(const std::string& path) { return path + ".tmp" + std::to_string(::getpid()); }

}  // namespace

// ---- utilities

bool fileExists(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // A folder can be opened read-only too, so the mode is checked as well. A file that exists but
    // may not be read counts as absent.
    return fd.ok() && ::fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::int64_t getFileSize(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0) throw IOFileException("getFileSize: stream == NULL");
    return static_cast<std::int64_t>(st.st_size);
}

void AbsolutelyRemove(const std::string& path) {
    // Opened without O_TRUNC, since the old length decides how much is overwritten below. With
    // O_NOFOLLOW the open fails with ELOOP when the last part of the path is a symbolic link.
    Fd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.ok()) {
        // A link is removed, never followed: the wipe must not reach a file
        // outside the folder it was asked for.
        if (errno != ELOOP) throw IOFileException("AbsolutelyRemove: !stream");
        if (::unlink(path.c_str()) != 0) throw IOFileException("AbsolutelyRemove: remove");
        return;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0)
        throw IOFileException("AbsolutelyRemove: fseek");
    // The whole file, first and last byte too.
    const std::string dashes(4096, '-');
    // A file of 10000 bytes is overwritten in pieces of 4096, 4096 and 1808. An empty file skips
    // the loop and is just deleted.
    for (off_t left = st.st_size; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(dashes.size())));
        if (!WriteAll(fd.get(), dashes.data(), n)) throw IOFileException("AbsolutelyRemove: fwrite");
        left -= static_cast<off_t>(n);
    }
    // The dashes reach the disk before the name goes, as a close flushes them.
    if ((S_ISREG(st.st_mode) && ::fsync(fd.get()) != 0) || !fd.Close())
        throw IOFileException("AbsolutelyRemove: fclose");
    if (::unlink(path.c_str()) != 0) throw IOFileException("AbsolutelyRemove: remove");
}

void CopyFile(const std::string& source, const std::string& target, bool deleteSource, bool overwrite) {
    if (fileExists(target)) {
        // Nothing is copied here, so the source stays as well, even with deleteSource.
        if (!overwrite) return;
        if (::unlink(target.c_str()) != 0)
            throw IOFileException("CopyFile: overwrite, cannot remove targetfilename = " + target);
    }
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.ok()) throw IOFileException("CopyFile: !ifs. sourcefilename = " + source);
    const std::string tmp = TempNameFor(target);
    Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!out.ok()) throw IOFileException("CopyFile: !ofs. targetfilename = " + target);
    std::string buffer(65536, '\0');
    bool ok = true;
    for (;;) {
        const ssize_t n = ReadSome(in.get(), buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0 || !WriteAll(out.get(), buffer.data(), std::size_t(n))) {
            ok = false;
            break;
        }
    }
    // The order matters: the bytes are flushed, the descriptor is closed, and only then does the
    // file take its real name. The first step that fails stops the chain, and the temporary file
    // is removed.
    ok = ok && ::fsync(out.get()) == 0 && out.Close() && ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        throw IOFileException("CopyFile: !ofs. targetfilename = " + target);
    }
    // Reached only when the target is in place. If this fails, the exception leaves both files on
    // the disk.
    if (deleteSource && ::unlink(source.c_str()) != 0)
        throw IOFileException("CopyFile: cannot remove sourcefilename = " + source);
}

std::string getFileByIndex(const std::string& folder, int n) {
    if (n < 0) return {};
    DIR* d = ::opendir(folder.c_str());
    if (!d) return {};
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        struct stat st {};
        // The folder must end in "/", as the name is appended directly. lstat does not follow
        // links, so symbolic links are left out along with subfolders.
        if (::lstat((folder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    ::closedir(d);
    // Directory order is not stable here: name order is.
    std::sort(names.begin(), names.end());
    return std::size_t(n) < names.size() ? folder + names[std::size_t(n)] : std::string();
}

// The delimiters are a set of single characters, not one string. For the same arguments,
// beforeLastDelimiter's result followed by this one gives the whole text again, which loadF relies
// on.
std::string afterLastDelimiter(std::string_view text, std::string_view delimiters) {
    const std::size_t cut = text.find_last_of(delimiters);
    return std::string(cut == std::string_view::npos ? text : text.substr(cut + 1));
}

std::string beforeLastDelimiter(std::string_view text, std::string_view delimiters) {
    const std::size_t cut = text.find_last_of(delimiters);
    return cut == std::string_view::npos ? std::string() : std::string(text.substr(0, cut + 1));
}

std::string getFileExt(std::string_view path) {
    const std::size_t dot = path.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

// Walks back from the end, one slash per part. For "a/b/c" and n = 2 the first slash found is at
// 3, which becomes the new end; the next is at 1, and the text between them is "b".
std::string getPathPart(std::string_view path, int n) {
    std::size_t end = path.size();
    for (int part = 1; n >= 1; ++part) {
        // At end 0 nothing is left to search, and end - 1 would wrap round to the largest value.
        const std::size_t slash = end == 0 ? std::string_view::npos : path.find_last_of('/', end - 1);
        if (slash == std::string_view::npos) return std::string(path);
        if (part == n) return std::string(path.substr(slash + 1, end - slash - 1));
        end = slash;
    }
    return std::string(path);
}

std::string getFolderOfPath(std::string_view path) { return beforeLastDelimiter(path, "/"); }

std::string BareNameOrThrow(std::string_view name, const char* what) {
    std::string bare = BareFileName(name);
    if (bare.empty()) throw IOFileException(std::string(what) + ": bad file name: \"" + std::string(name) + "\"");
    return bare;
}

// ---- iofile

iofile::~iofile() = default;

void iofile::Read(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode))
        throw IOFileException("outgoingfile: File not found: " + path);
    // Checked before the buffer is allocated: 160500 bytes are accepted, 160501 are refused.
    if (st.st_size < 0 || std::uint64_t(st.st_size) > MaxLength)
        throw IOFileException("outgoingfile: File too big: " + path);
    std::string bytes(std::size_t(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ReadSome(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) throw IOFileException("outgoingfile: File not found: " + path);
        // A file that shrank after fstat ends here, and the image takes the shorter length. Bytes
        // added since then are not read.
        if (n == 0) break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    // Replaced only after the whole read succeeded, so an exception leaves the old bytes, though
    // openF and loadF have already changed the folder and name. The line view is not refreshed.
    data_ = std::move(bytes);
}

void iofile::openF(const std::string& path) {
    folder_ = getFolderOfPath(path);
    name_ = getPathPart(path, 1);
    load();
}

void iofile::load() { Read(folder_ + name_); }

void iofile::loadF(const std::string& path) {
    folder_ = beforeLastDelimiter(path, "/");
    name_ = afterLastDelimiter(path, "/");
    Read(folder_ + name_);
}

void iofile::saveF(const std::string& path) const {
    if (!WriteFileAtomically(path, data_)) throw IOFileException("iofile.saveF: Can't store file: " + path);
}

void iofile::save() const {
    // Without a folder the path would be relative, and the file would land in the process's
    // current folder. A received image is in this state until setFolder is called.
    if (folder_.empty()) throw IOFileException("iofile.saveF: Can't store file: no folder for " + name_);
    if (name_.empty()) throw IOFileException("iofile.saveF: Can't store file: no name in " + folder_);
    saveF(getFullName());
}

void iofile::remove() const {
    if (::unlink(getFullName().c_str()) != 0) throw IOFileException("Error while s_deleting file " + getFullName());
}

void iofile::absolutelyRemove() const { AbsolutelyRemove(getFullName()); }

void iofile::SetData(std::string bytes) {
    // Checked before the move, so a refused change leaves the old bytes. setLines passes through
    // here, which holds edited text to the same limit.
    if (bytes.size() > MaxLength) throw IOFileException("iofile: File too big: " + name_);
    data_ = std::move(bytes);
}

void iofile::getLines(bool dropEmpty) {
    lines_.clear();
    const std::string_view all = data_;
    std::size_t start = 0;
    // A final LF adds no empty line: "a\n" gives one line, "a\n\n" gives "a" and an empty one.
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? all.size() : end + 1;
        if (end == std::string_view::npos) end = all.size();
        std::size_t stop = end;
        // The CR goes only when an LF follows it; at the end of an unterminated last line it stays
        // as content.
        if (stop > start && all[stop - 1] == '\r' && end != all.size()) --stop;
        if (!(dropEmpty && stop == start))
            lines_.push_back(RecodeString(all.substr(start, stop - start), RecodeHalf::Dos866To1251));
        start = next;
    }
}

void iofile::setLines(bool crlf) {
    const std::string_view end = crlf ? "\r\n" : "\n";
    std::string bytes;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i != 0) bytes += end;
        bytes += lines_[i];
    }
    SetData(std::move(bytes));
}

void iofile::insertLine(const std::string& text, std::size_t index) {
    // An index past the end appends. The bytes stay as they were until setLines runs.
    lines_.insert(lines_.begin() + std::ptrdiff_t(std::min(index, lines_.size())), text);
}

// Rewrites the content as well: the rest is joined again from its non-empty lines with LF. "K1 a
// b\r\n\r\nx" returns ("K1", "a b") and leaves "x". A first line without a blank comes back as the
// value with an empty key.
std::pair<std::string, std::string> iofile::takeHeader() {
    getLines(true);
    if (lines_.empty()) throw IOFileException("iofile.takeHeader: empty file " + name_);
    const std::string first = lines_.front();
    std::pair<std::string, std::string> header;
    if (const std::size_t blank = first.find(' '); blank != std::string::npos)
        header = {first.substr(0, blank), first.substr(blank + 1)};
    else
        header = {std::string(), first};
    lines_.erase(lines_.begin());
    setLines(false);
    return header;
}

void iofile::putHeader(const std::string& key, const std::string& value) {
    // Drops empty lines from the existing content too. An empty image is allowed and ends up
    // holding just the header.
    getLines(true);
    insertLine(key + " " + value, 0);
    setLines(false);
}

std::int32_t iofile::toLetter(TLetter& letter, std::uint8_t sub) const {
    letter.SendFile(sub, folder_, name_, data_);
    return Length();
}

// ---- incomingfile

incomingfile::incomingfile(TLetter& letter) {
    // Must come first, as it fills serverName_, from which the local name is made.
    Read(letter);
    name_ = BareNameOrThrow(serverName_, "incomingfile");
}

incomingfile::incomingfile(TLetter& letter, Unsaved) {
    Read(letter);
    name_ = BareFileName(serverName_);
}

void incomingfile::Read(TLetter& letter) {
    TPacket& packet = letter.Packet();
    // Each call takes the next field, so this order is the letter's layout, and the length has to
    // be known before the bytes are fetched.
    serverFolder_ = packet.GetText();
    serverName_ = packet.GetText();
    const std::int32_t length = packet.GetLong();
    std::string bytes(MaxLength, '\0');
    packet.GetBlob(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()), length);
    bytes.resize(std::size_t(length));
    data_ = std::move(bytes);
}

std::string LocalFileName(std::string_view serverName) {
    // File calls that take C strings stop at a zero byte, so the file would get a shorter name
    // than the one checked here.
    if (serverName.find('\0') != std::string_view::npos) return {};
    std::string bare = BareFileName(serverName);
    if (bare.size() <= MaxLocalNameBytes) return bare;
    // The digest tells two long names apart whose starts are the same.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Eight digest bytes make the 16 hex digits. A failed digest gives an empty name, like a name
    // that cannot be used.
    if (EVP_Digest(bare.data(), bare.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size < 8) return {};
    static const char hex[] = "0123456789abcdef";
    std::string mark = "~";
    for (int i = 0; i < 8; ++i) {
        mark += hex[digest[i] >> 4];
        mark += hex[digest[i] & 15];
    }
    // An extension of a few letters stays, so that the file opens as what it is.
    std::string extension;
    // The 16 bytes include the dot, so at most 15 follow it; a longer ending is cut like the rest
    // of the name.
    if (const std::size_t dot = bare.find_last_of('.'); dot != std::string::npos && bare.size() - dot <= 16)
        extension = bare.substr(dot);
    // With ".pdf" this is 233 - 17 - 4 = 212. The extension has at most 16 bytes, so at least 200
    // remain and the subtraction cannot wrap. The loop then moves the cut back over UTF-8
    // continuation bytes, so no character is split.
    std::size_t keep = MaxLocalNameBytes - mark.size() - extension.size();
    while (keep > 0 && (static_cast<unsigned char>(bare[keep]) & 0xC0) == 0x80) --keep;
    return bare.substr(0, keep) + mark + extension;
}

std::string ShownFileName(std::string_view serverName) {
    std::string shown;
    // The result cannot be turned back: a name that already holds a backslash and a 0 looks the
    // same.
    for (const char c : serverName) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}
