/*
 * Fetches a server file one section at a time and builds the local copy from the answers. A round
 * is putSectionRequest, recievedSection, then saveSectionToFile; the fields carry the expected
 * section from one call to the next. Saving has to come before the next answer, which replaces the
 * bytes held, and before the first request for another file, since the target is worked out from
 * the stored file name.
 */
#include "net/RemoteFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <unistd.h>

#include "core/DocNames.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Packet.h"
#include "net/IoFile.h"
#include "net/Letter.h"
#include "platform/Paths.h"

namespace {

// Only ASCII letters change, whatever the locale, so the bytes of other alphabets pass through as
// they are.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

[[noreturn]] void Fail(const std::string& text) { throw IOFileException(text); }

}  // namespace

void RemoteFile::reset() {
    // lastNumber_, completed_ and the section bytes are left alone on purpose: the last section
    // resets the download and still has to be saved afterwards.
    sectionCount_ = -1;
    sectionNumber_ = -1;
    inProgress_ = false;
}

void RemoteFile::putListRequest(TLetter& letter, const std::string& path) { letter.GetFileList(path); }

void RemoteFile::readList(TLetter& letter) {
    names_.clear();
    TPacket& packet = letter.Packet();
    const std::int32_t n = packet.GetLong();
    // The count is the server's: the names are read until it or until the
    // codec runs out of body, never reserved from it.
    for (std::int32_t i = 0; i < n; ++i) {
        // A zero inside the field ends the text the codec gives: the name
        // the server means is not the one read, and asking for it would
        // bring no answer. It keeps a zero at its end, so that nobody takes
        // it for a file.
        const std::uint8_t* field = packet.Next();
        // Next() is taken before GetText moves past the field. The first byte holds the text's
        // length added to PacketText, so a length of 5 needs 6 bytes up to the end of the body;
        // the bounds are tested before memchr reads any of them.
        const bool cut = field < packet.End() && *field >= PacketText &&
                         std::size_t(*field - PacketText) <= std::size_t(packet.End() - field - 1) &&
                         std::memchr(field + 1, 0, *field - PacketText) != nullptr;
        names_.push_back(packet.GetText());
        if (cut) names_.back() += '\0';
    }
}

void RemoteFile::putSectionRequest(TLetter& letter, const std::string& path, std::uint8_t type) {
    if (!inProgress_) {
        inProgress_ = true;
        sectionCount_ = 0;
        sectionNumber_ = 0;
        // The answers must name what was asked for, section 0 included.
        fileName_ = path;
        fileType_ = type;
    } else {
        check(path, type);
    }
    // The first request carries count 0 and number 0; after section 0 of 3 has come in, the next
    // carries count 3 and number 1.
    letter.GetFileSection(path, type, sectionCount_, sectionNumber_);
}

void RemoteFile::check(const std::string& path, std::uint8_t type) const {
    // The comparison is exact, letter case included, unlike the folder choice in LocalFolder.
    if (path != fileName_) Fail("RemoteFile.check: filenamefull != pfilenamefull");
    if (type != fileType_) Fail("RemoteFile.check: pfiletype != filetype");
}

bool RemoteFile::recievedSection(TLetter& letter) {
    // This test stands outside the try, so an answer nobody asked for raises without touching a
    // finished section that still waits to be saved.
    if (!inProgress_) Fail("RemoteFile.recievedSection: inprocess == false");
    try {
        TPacket& packet = letter.Packet();
        const std::int32_t count = packet.GetLong();
        const std::int32_t number = packet.GetLong();
        const std::int32_t length = packet.GetLong();
        const auto type = static_cast<std::uint8_t>(packet.GetChar());
        const std::string path = packet.GetText();
        // Read only to step past the field; its value is not used.
        packet.GetLong();
        const std::int32_t blob = packet.GetLong();
        std::string bytes(SectionSize, '\0');
        packet.GetBlob(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()), blob);
        if (blob != length) Fail("RemoteFile.recievedSection: section length != blob length");
        if (count < 1) Fail("RemoteFile.recievedSection: sectioncnt < 1");
        if (number < 0 || number >= count) Fail("RemoteFile.recievedSection: sectionnum out of range");
        check(path, type);
        // The count is known once the first section is in.
        if (sectionNumber_ != 0 && count != sectionCount_) Fail("RemoteFile.recievedSection: psectioncnt != sectioncnt");
        // Sections are taken strictly in order, so a repeated or skipped one ends the download.
        if (number != sectionNumber_) Fail("RemoteFile.recievedSection: psectionnum != sectionnum");
        bytes.resize(std::size_t(length));
        section_ = std::move(bytes);
        sectionCount_ = count;
        lastNumber_ = number;
        sectionNumber_ = number + 1;
        // With a count of 3, number 2 makes the next number 3 and completes the file. The result
        // is stored before reset() puts count and number back to -1.
        completed_ = sectionNumber_ == sectionCount_;
        if (completed_) reset();
        return completed_;
    } catch (...) {
        reset();
        // Without this, a save after the failure could still write a section received earlier.
        lastNumber_ = -1;
        throw;
    }
}

std::string RemoteFile::BareName() const { return BareNameOrThrow(afterLastDelimiter(fileName_, "/"), "RemoteFile"); }

std::string RemoteFile::LocalFolder() const {
    // The folder names are matched in any letter case and anywhere in the path; /COMMON/ wins when
    // both occur. Other files go to a subfolder made from the date text of their name.
    const std::string upper = Upper(fileName_);
    if (upper.find("/COMMON/") != std::string::npos) return DataFolderPath(DF_CommonFiles);
    if (upper.find("/DIST/") != std::string::npos) return DataFolderPath(DF_DistFiles);
    return DataFolderPath(DF_IncomingPDF) + DocNameDateText(BareFileName(afterLastDelimiter(fileName_, "/"))) + "/";
}

void RemoteFile::saveSectionToFile() {
    if (lastNumber_ < 0) Fail("RemoteFile::saveSectionToFile: no section received");
    const std::string name = LocalFileName(afterLastDelimiter(fileName_, "/"));
    if (name.empty()) Fail("RemoteFile::saveSectionToFile: bad file name: \"" + fileName_ + "\"");
    const std::string folder = LocalFolder();
    const std::string path = folder + name;
    const std::string part = path + ".part";
    // Section 0 starts a new copy. A part file left by a broken download has to go, because
    // O_APPEND would add the new bytes after the old ones.
    if (lastNumber_ == 0) {
        MakeDir(folder, 0700);
        ::unlink(part.c_str());
    }
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped. An
    // interrupted call is repeated; any other error, or a write of 0 bytes, counts as failure.
    for (std::size_t done = 0; ok && done < section_.size();) {
        const ssize_t n = ::write(fd, section_.data() + done, section_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += std::size_t(n);
    }
    if (fd >= 0) ok = (!completed_ || ::fsync(fd) == 0) && ::close(fd) == 0 && ok;
    // The rename replaces an older file of that name in one step, and is reached only if the
    // writes, the sync and the close succeeded.
    if (ok && completed_) ok = ::rename(part.c_str(), path.c_str()) == 0;
    if (!ok) Fail("RemoteFile::saveSectionToFile: Can't store section in file: " + path);
    localPath_ = path;
    // Marks the section as used, so a second call raises instead of appending the same bytes
    // twice.
    lastNumber_ = -1;
}
