// The file letters (oper 23) of a logged-in session: lists and sections of
// the server's files, receipts, uploads in parts and their signatures, and
// the transit-order report.
#include "sim/engine/Connection.h"
#include "sim/engine/DealReports.h"
#include "sim/engine/Files.h"
#include "sim/engine/Server.h"
#include "sim/engine/Session.h"

namespace sim {

namespace {

// Prefix of the notes about a connection, such as "#3" for id 3.
std::string Who(const Connection& c) { return "#" + std::to_string(c.id); }

std::string Count(std::size_t n, const char* what) { return std::to_string(n) + " " + what; }

}  // namespace

// Reads the sub-code, then lets each case take its own fields from the same reader. The reads must
// keep the order of the letter, since each one starts where the last ended.
void SessionProtocol::OnFile(Connection& c, std::uint8_t oper, Reader& r) {
    FileStore& files = s_.files();
    const std::uint8_t sub = r.Char();
    switch (sub) {
    case 13: {
        const std::string folder = r.Text();
        const std::vector<std::string> names = files.List(folder);
        Writer w;
        w.Char(kFile).Char(13).Long(static_cast<std::int32_t>(names.size()));
        for (const std::string& name : names) w.Text(name);
        s_.Note(Who(c) + " lists " + folder + ": " + Count(names.size(), "files"));
        return s_.Emit(c, w.Body());
    }
    case 14: {
        const std::string path = r.Text();
        const std::uint8_t type = r.Char();
        // Read and dropped only to move the reader on to the section number behind it.
        r.Long();
        const std::int32_t number = r.Long();
        Writer w;
        // Section writes to w only when it succeeds, so a missing file or a number out of range
        // leaves a note and the terminal gets no answer.
        if (!files.Section(path, type, number, w))
            return s_.Note(Who(c) + " asked for section " + std::to_string(number) + " of " + path + ", which is not there");
        return s_.Emit(c, w.Body());
    }
    case 5: {
        std::string note;
        const std::string answer =
            DealReportAnswer(s_.store_, Member{c.firmId, c.organId, c.kind}, r, s_.config_.keysFolder, s_.Now(), note);
        s_.Note(Who(c) + " " + note);
        // An empty answer means there is nothing to send; the note is kept either way.
        if (!answer.empty()) s_.Emit(c, answer);
        return;
    }
    case 6:
    case 10: return OnCertificate(c, sub, r);
    case 16: return OnFileReceived(c, r.Text());
    case 17:
    case 22: {
        const std::string folder = r.Text();
        const std::string name = r.Text();
        // Keyed by name alone: a later signature of the same name replaces the earlier one,
        // whichever of the two sub-codes or folders it came with.
        files.Signatures()[name] = r.Blob();
        files.SignatureFolders()[name] = folder;
        return s_.Note(Who(c) + (sub == 17 ? " countersigned: " : " sent the signature ") + name);
    }
    case 19: {
        const std::int32_t id = r.Long();
        const std::string report = "Transit order " + std::to_string(id) + "\nreport of the simulator";
        Writer w;
        // Without the fileName fault, id 7 is sent as transit_7.txt.
        w.Char(kFile).Char(19).Text("").Text(files.Faults().fileName.value_or("transit_" + std::to_string(id) + ".txt")).Blob(report);
        return s_.Emit(c, w.Body());
    }
    case 20: {
        const std::string name = r.Text();
        const std::int32_t size = r.Long();
        const std::int32_t part = r.Long();
        // Name, size and part are read in statements of their own because C++ does not fix the
        // order in which arguments are evaluated. The note is empty for a part that was accepted
        // but does not finish the upload, so only completion and failures are noted.
        const std::string note = files.TakePart(name, size, part, r.Blob());
        if (!note.empty()) s_.Note(Who(c) + " upload " + name + ": " + note);
        return;
    }
    default: return OnNotSimulated(c, oper, r);
    }
}

// Answers a receipt with a signature made on the spot from the stored bytes, so the file must
// still be in the store under that name.
void SessionProtocol::OnFileReceived(Connection& c, const std::string& name) {
    s_.Note(Who(c) + " received " + name);
    // A received document is followed by the exchange's signature of it.
    const std::string* document = s_.files().FindByName(name);
    // Signing needs the key file from the keys folder; with no such folder set, or a name the
    // store does not hold, the receipt is only noted.
    if (!document || s_.config_.keysFolder.empty()) return;
    const std::string signature =
        SignFileAsExchange(s_.config_.keysFolder + "/ts.key.pem", *document, ExchangeSignTime(s_.Now()));
    Writer w;
    w.Char(kFile).Char(16).Text("").Text("sign_1_" + name).Blob(signature);
    s_.Note(Who(c) + " gets the exchange's signature of " + name);
    s_.Emit(c, w.Body());
}

}  // namespace sim
