/*
 * Uploads one document from a copy, one step per call of the caller's loop. Start checks and
 * copies the file, opens the copy and sets the state to Sending. SendNext then reads and sends one
 * block at a time, until the end of the copy leads to the signature letter and Done.
 */
#include "net/FileSend.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Str.h"
#include "net/IoFile.h"
#include "net/Letter.h"
#include "platform/CodePage.h"

namespace {

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}


}  // namespace

TFileSend::TFileSend(TProtocol& protocol, TFileSigner signer) : protocol_(protocol), signer_(std::move(signer)) {}

TFileSend::~TFileSend() { Close(); }

void TFileSend::Close() {
    if (fd_ >= 0) ::close(fd_);
    // The destructor closes again after SendNext or Stop; -1 keeps it from closing a descriptor
    // number reused since.
    fd_ = -1;
}

std::string TFileSend::Start(const std::string& chosenPath, const std::string& prefix) {
    const std::string ext = Upper(getFileExt(chosenPath));
    if (ext != "DOC" && ext != "XLS" && ext != "PDF" && ext != "PPT") return "Недопустимое расширение файла!";
    // The parts carry the name as a protocol text and the size as a long:
    // both are checked before anything is copied or sent.
    const std::string name = prefix + getPathPart(chosenPath, 1);
    bool lossless = false;
    // The limit counts Windows-1251 bytes, prefix included: 200 Cyrillic letters take 400 bytes in
    // UTF-8 but 200 here.
    if (FromUtf8(CodePage::Win1251, name, &lossless).size() > 250 || !lossless)
        return Lang("Имя файла слишком длинное или содержит недопустимые символы: ",
                    "The file name is too long or holds characters that cannot be sent: ") +
               name;
    // A file that cannot be read fails at its copy, with the copy's words.
    struct stat st {};
    // SendNext casts the size to 32 bits, so a larger one would not survive.
    if (::stat(chosenPath.c_str(), &st) == 0 && st.st_size > INT32_MAX)
        return Lang("Файл слишком велик для отправки: ", "The file is too big to send: ") + chosenPath;
    copy_ = DataFolderPath(DF_OutgoingTmp) + name;
    CopyFile(chosenPath, copy_, false, true);
    size_ = getFileSize(copy_);
    fd_ = ::open(copy_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw IOFileException("SendFile: ifs == NULL");
    name_ = name;
    lastPart_ = 0;
    part_ = 0;
    state_ = State::Sending;
    return {};
}

bool TFileSend::SendNext() {
    if (state_ != State::Sending) return false;
    std::string bytes(PartSize, '\0');
    ssize_t n;
    do n = ::read(fd_, bytes.data(), bytes.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        Stop();
        throw IOFileException("SendFile: cannot read " + copy_);
    }
    if (n > 0) {
        bytes.resize(std::size_t(n));
        TLetter(protocol_).SendFilePart(name_, static_cast<std::int32_t>(size_), part_++, bytes);
        lastPart_ = n;
        return true;
    }
    // A read of 0 bytes is the end of the file: 12000 bytes go as parts 0 to 2, and the fourth
    // call signs. An empty file sends no part, just the signature. A raise from signFile leaves
    // Done() false.
    Close();
    const std::string signature = signer_.signFile(copy_);
    TLetter letter(protocol_);
    outgoingfile(signature).toLetter(letter, 22);
    state_ = State::Done;
    return false;
}

void TFileSend::Stop() {
    if (state_ != State::Sending) return;
    Close();
    state_ = State::Stopped;
}

// part_ already holds the next part's number, hence the minus one. For 12000 bytes, after part 1,
// this gives 1 * 5000 * 100 / 12000 = 41.
int TFileSend::Percent() const {
    if (size_ <= 0 || part_ == 0) return 0;
    // The number of the part last sent times its bytes, as a share of the file.
    return static_cast<int>(std::int64_t{part_ - 1} * lastPart_ * 100 / size_);
}
