#include "core/Str.h"

#include "core/Exceptions.h"

int LangRus = 1;
int KeysStore = 0;
std::string DISK_DIR;

namespace {

struct StrRow {
    const char* ru;
    const char* en;
};

#include "core/StrTable.inc"

constexpr int kKeyRowCount = static_cast<int>(sizeof(kTokenRows) / sizeof(kTokenRows[0]));

// The two rows that name the key folder: their disk texts end in a line feed
// and the folder follows directly.
bool NamesKeyFolder(int id) { return id == 569 || id == 570; }

}  // namespace

std::string Str(int id)
{
    const bool rus = LangRus == 1;
    if (id < 0 || id >= kRowCount || kRows[id].ru == nullptr)
        throw Exception("Str(): requested string is unknown");

    const bool token = KeysStore != 0;
    const int keyIndex = id - kFirstKeyRow;
    if (token && keyIndex >= 0 && keyIndex < kKeyRowCount && kTokenRows[keyIndex].ru != nullptr)
        return rus ? kTokenRows[keyIndex].ru : kTokenRows[keyIndex].en;

    std::string text = rus ? kRows[id].ru : kRows[id].en;
    if (!token && NamesKeyFolder(id))
        text += DISK_DIR;
    return text;
}
