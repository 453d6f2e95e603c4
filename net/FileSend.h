#pragma once
// The upload of one user document: a copy under the firm's prefix in
// OutgoingTmp/, sent in parts of 5000 bytes, then its detached signature.
// The caller sends the parts in steps (SendNext) from its event loop, so
// that the window stays live and the user can cancel between parts.
//
//   TFileSend send(protocol, signer);
//   if (auto refusal = send.Start(chosenPath, SendFilePrefix()); !refusal.empty()) MsgBox(refusal ...);
//   while (send.SendNext()) { show send.Percent(); let the loop run; }
#include <cstdint>
#include <functional>
#include <string>

class TProtocol;

//! Who signs an uploaded file as the logged-in user.
struct TFileSigner {
    //! Gives the signer the logged-in user's identity, signs the file as
    //! signature 1 and gives the signature file's path; raises (SignException)
    //! when it cannot sign.
    std::function<std::string(const std::string& path)> signFile;
};

class TFileSend {
public:
    static constexpr std::size_t PartSize = 5000;

    TFileSend(TProtocol& protocol, TFileSigner signer);
    ~TFileSend();
    TFileSend(const TFileSend&) = delete;
    TFileSend& operator=(const TFileSend&) = delete;

    //! Checks the chosen file and copies it to OutgoingTmp/<prefix><name>.
    //! Empty when the parts can go; else the message to show, and nothing
    //! was sent. Copy and open failures raise IOFileException.
    std::string Start(const std::string& chosenPath, const std::string& prefix);
    //! Sends the next part; after the last part the signature. False when
    //! the upload is over (done or stopped). A signer that cannot sign
    //! raises after the last part, and the upload is not done.
    bool SendNext();
    //! After a failure: no more parts and no signature; the server keeps
    //! what it has.
    void Stop();

    //! The number of the part last sent (from 0) times its bytes, x 100,
    //! over the file's size.
    int Percent() const;
    bool Done() const { return state_ == State::Done; }
    bool Stopped() const { return state_ == State::Stopped; }
    //! The copy's name, as the parts carry it.
    const std::string& Name() const { return name_; }
    std::int64_t Size() const { return size_; }

private:
    enum class State { Idle, Sending, Done, Stopped };
    void Close();

    TProtocol& protocol_;
    TFileSigner signer_;
    State state_ = State::Idle;
    std::string copy_;
    std::string name_;
    std::int64_t size_ = 0;
    std::int64_t lastPart_ = 0;  // bytes of the part last sent
    std::int32_t part_ = 0;
    int fd_ = -1;
};
