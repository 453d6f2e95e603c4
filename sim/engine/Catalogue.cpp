/*
 * Loads the JSON field lists into type definitions, then uses these to write, read, compare and
 * print the values of objects. Loading expands the shared lists, parses each field and gives it
 * slots, so a field's place in the list is also its mask bit and its place on the wire. A value
 * set is just two flat arrays and has meaning only together with the type it was made for: its
 * accessors go from field to slot to array. Write and Read walk the fields in the same order, so a
 * body can be read back only with the mask it was written with.
 */
#include "sim/engine/Catalogue.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace sim {

using nlohmann::json;

namespace {

// The data file as the build embedded it.
const char kBuiltinCatalogue[] =
#include "sim_catalogue.inc"
    ;

// An empty result means the descriptor is unknown, which ParseField turns into a load error. More
// than one entry means several wire values under a single mask bit.
std::vector<Prim> LayoutOfDesc(const std::string& d) {
    using P = Prim;
    if (d == "TNoOption" || d == "TBoolOption" || d == "TCharOption" || d == "TCharIntOption" || d == "TRadioOption" ||
        d == "TStatusOption" || d == "TWndTypeOption" || d == "TUCHAROption")
        return {P::Char};
    if (d == "TIDOption" || d == "TGIDOption" || d == "TRtOption" || d == "TLongStatusOption" || d == "TIntOption" ||
        d == "TUINTOption" || d == "TTimeOption" || d == "TDateOption")
        return {P::Long};
    if (d == "TShortOption") return {P::Word};
    if (d == "TStrOption" || d == "TMemoOption") return {P::Text};
    if (d == "TFix2Option" || d == "TFix4Option" || d == "TFix4DispOption") return {P::Double};
    // The order here fixes the part numbers: part 0 is the double and part 1 the long, both kept
    // among the numbers.
    if (d == "TVPOption") return {P::Double, P::Long};
    if (d == "TDTOption") return {P::Long, P::Long};
    if (d == "TMultiCharOption") return std::vector<Prim>(8, P::Char);
    if (d == "TMultiCharOption2") return std::vector<Prim>(7, P::Char);
    return {};
}

std::vector<Prim> LayoutOfWire(const std::string& w) {
    if (w == "char") return {Prim::Char};
    if (w == "word") return {Prim::Word};
    if (w == "long") return {Prim::Long};
    if (w == "double") return {Prim::Double};
    if (w == "text") return {Prim::Text};
    return {};
}

// Descriptor kinds that keep their flags when nothing is bound: they bind
// no control at all, or always a status slot.
bool KeepsFlagsUnbound(const std::string& d) {
    return d == "TStrOption" || d == "TMemoOption" || d == "TLongStatusOption" || d == "TStatusOption" ||
           d == "TRtOption" || d == "TGIDOption";
}

[[noreturn]] void Bad(const std::string& where, const std::string& what) {
    throw std::runtime_error("catalogue: " + where + ": " + what);
}

// Reads one field object, with a default for each key that is absent. The flags in effect are
// worked out last, since they depend on the descriptor and on whether the field is bound.
FieldDef ParseField(const json& j, const std::string& where) {
    FieldDef f;
    if (!j.is_object()) Bad(where, "a field is an object");
    f.desc = j.value("d", std::string());
    f.name = j.value("n", std::string());
    f.declaredFlags = j.value("f", 0);
    f.bound = j.value("b", true);
    f.maxLen = j.value("len", 0);
    f.subWnd = j.value("sub", 0);
    f.secret = j.value("secret", false);
    // A wire kind given outright wins over the descriptor, which may then be empty or unknown to
    // LayoutOfDesc.
    if (j.contains("w")) {
        f.layout = LayoutOfWire(j.at("w").get<std::string>());
        if (f.layout.empty()) Bad(where, "unknown wire kind " + j.at("w").dump());
    } else {
        f.layout = LayoutOfDesc(f.desc);
        if (f.layout.empty()) Bad(where, "unknown descriptor '" + f.desc + "'");
    }
    if (f.desc == "TGIDOption" && f.subWnd == 0) Bad(where, "a sub-group link needs its window type");
    if (f.desc == "TNoOption") {
        // With no flags a placeholder is in no mask made by FlagMask, though it still takes up a
        // mask bit and a slot.
        f.flags = 0;
    } else if (f.desc == "TWndTypeOption") {
        // Create and full, whatever the data declares.
        f.flags = 3;
    } else if (!f.bound && !KeepsFlagsUnbound(f.desc)) {
        // Declared flags 15 become 10 and 7 become 2: the create and change bits go, the full and
        // update bits stay.
        f.flags = f.declaredFlags & (kInFull | kByUpdate);
    } else {
        f.flags = f.declaredFlags;
    }
    return f;
}

// Expands a field list: objects are fields, "@name" is a shared list, and
// {"use": name, "set": {field: changes}} a shared list with some fields
// changed.
void Expand(const json& list, const json& shared, std::vector<FieldDef>& out, const std::string& where, int depth) {
    // Stops a shared list that refers to itself, directly or through others, which would otherwise
    // recurse without end.
    if (depth > 8) Bad(where, "shared lists nest too deep");
    if (!list.is_array()) Bad(where, "a field list is an array");
    for (const json& item : list) {
        if (item.is_string()) {
            const std::string ref = item.get<std::string>();
            if (ref.empty() || ref[0] != '@' || !shared.contains(ref.substr(1))) Bad(where, "unknown shared list " + ref);
            Expand(shared.at(ref.substr(1)), shared, out, where + "/" + ref, depth + 1);
        } else if (item.is_object() && item.contains("use")) {
            const std::string ref = item.at("use").get<std::string>();
            if (!shared.contains(ref)) Bad(where, "unknown shared list " + ref);
            // The changes go into a copy, so other types that use the same shared list still see
            // it as written.
            json copy = shared.at(ref);
            const json& set = item.value("set", json::object());
            for (auto it = set.begin(); it != set.end(); ++it) {
                bool found = false;
                for (json& f : copy) {
                    // Only fields standing directly in the shared list are matched. One that comes
                    // in through a nested "@name" is not found and ends in the error below.
                    if (f.is_object() && f.value("n", std::string()) == it.key()) {
                        // Overwrites the keys named in the change and leaves the field's other
                        // keys as they were.
                        f.update(it.value());
                        found = true;
                    }
                }
                if (!found) Bad(where, "shared list " + ref + " has no field " + it.key());
            }
            Expand(copy, shared, out, where + "/" + ref, depth + 1);
        } else {
            out.push_back(ParseField(item, where + "/" + item.value("n", std::string("?"))));
        }
    }
}

// Copies the bit pattern so that a double can share the array of integers without loss; BitsReal
// is the way back. A plain cast would cut off the fraction.
std::uint64_t RealBits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double BitsReal(std::uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

}  // namespace

std::string DoubleText(double v) {
    char buf[64];
    // The shortest form of a double takes about 24 characters at most, so the buffer suffices and
    // the error code needs no test.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A linear search. FromJson refuses a name used twice in a type, so the first match is the only
// one. The -1 for an absent name must not be passed on as a field index.
int TypeDef::Find(std::string_view name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return static_cast<int>(i);
    return -1;
}

Mask TypeDef::FlagMask(int mode) const {
    Mask m;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].flags & mode) m.Set(static_cast<int>(i));
    return m;
}

// The accessors do not check their arguments: the field must exist, have that part and be of the
// matching kind. A negative number set by SetInt is kept in two's complement, so -1 comes back as
// -1.
std::int64_t Values::Int(const TypeDef& t, int field, int part) const {
    return static_cast<std::int64_t>(nums[t.fields[field].slots[part]]);
}

double Values::Real(const TypeDef& t, int field, int part) const {
    return BitsReal(nums[t.fields[field].slots[part]]);
}

// The slot counts within the texts, so asking this of a numeric field would read some other
// field's text or run past the end.
const std::string& Values::Str(const TypeDef& t, int field) const { return texts[t.fields[field].slots[0]]; }

void Values::SetInt(const TypeDef& t, int field, std::int64_t v, int part) {
    nums[t.fields[field].slots[part]] = static_cast<std::uint64_t>(v);
}

void Values::SetReal(const TypeDef& t, int field, double v, int part) {
    nums[t.fields[field].slots[part]] = RealBits(v);
}

void Values::SetStr(const TypeDef& t, int field, std::string v) { texts[t.fields[field].slots[0]] = std::move(v); }

bool Values::Same(const TypeDef& t, int field, const Values& other) const {
    const FieldDef& f = t.fields[field];
    for (std::size_t k = 0; k < f.layout.size(); ++k) {
        if (f.layout[k] == Prim::Text) {
            if (texts[f.slots[k]] != other.texts[f.slots[k]]) return false;
        } else if (nums[f.slots[k]] != other.nums[f.slots[k]]) {
            return false;
        }
    }
    return true;
}

Catalogue Catalogue::FromJson(std::string_view text) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("catalogue: ") + e.what());
    }
    Catalogue c;
    const json shared = doc.value("lists", json::object());
    if (!doc.contains("types") || !doc.at("types").is_array()) Bad("top", "no \"types\" array");
    // A missing key or a wrong JSON type in an entry throws a json exception, which is rethrown as
    // runtime_error. The errors from Bad are runtime_errors already and pass through with their
    // place in the text.
    try {
        for (const json& jt : doc.at("types")) {
            TypeDef t;
            t.code = jt.at("code").get<int>();
            t.cls = jt.at("class").get<std::string>();
            t.wnd = jt.at("wnd").get<int>();
            const std::string where = t.cls + "(" + std::to_string(t.code) + ")";
            if (t.code <= 0 || t.code > 255) Bad(where, "object type codes are 1..255");
            if (c.types_.count(t.code)) Bad(where, "duplicate object type code");
            Expand(jt.at("fields"), shared, t.fields, where, 0);
            if (t.fields.size() > 128) Bad(where, "more than 128 fields");
            if (t.fields.size() < 2 || !t.fields[0].IsPlaceholder() || !t.fields[1].IsPlaceholder())
                Bad(where, "every list starts with two placeholders");
            std::set<std::string> names;
            for (std::size_t i = 0; i < t.fields.size(); ++i) {
                FieldDef& f = t.fields[i];
                // Named by position before the check for duplicates, since two unnamed fields,
                // such as the leading placeholders, would otherwise clash as empty names.
                if (f.name.empty()) f.name = "_" + std::to_string(i);
                if (!names.insert(f.name).second) Bad(where, "field name " + f.name + " twice");
                // Numbers and texts are counted apart. The two placeholders take numbers 0 and 1;
                // a TVPOption after them gets 2 and 3, and a TStrOption after that gets text 0.
                for (Prim p : f.layout) f.slots.push_back(p == Prim::Text ? t.texts++ : t.numbers++);
            }
            // Both masks can be made only now, when the list is complete and each field has its
            // final position.
            t.full = t.FlagMask(kInFull);
            for (std::size_t i = 0; i < t.fields.size(); ++i)
                if (t.fields[i].secret) t.secrets.Set(static_cast<int>(i));
            c.types_.emplace(t.code, std::move(t));
        }
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("catalogue: ") + e.what());
    }
    return c;
}

const Catalogue& Catalogue::Builtin() {
    // Parsed at the first call and kept until the program ends. If parsing throws, the next call
    // tries again.
    static const Catalogue builtin = FromJson(kBuiltinCatalogue);
    return builtin;
}

// The pointer leads into this catalogue's own map, so it must not outlive the catalogue.
const TypeDef* Catalogue::Find(int code) const {
    const auto it = types_.find(code);
    return it == types_.end() ? nullptr : &it->second;
}

Values Catalogue::Blank(const TypeDef& t) {
    Values v;
    v.nums.assign(static_cast<std::size_t>(t.numbers), 0);
    v.texts.assign(static_cast<std::size_t>(t.texts), std::string());
    // Zero is midnight for a time of day, so an unset one needs -1; Write sends it as a long with
    // all bits set.
    for (std::size_t i = 0; i < t.fields.size(); ++i)
        if (t.fields[i].IsTime()) v.SetInt(t, static_cast<int>(i), -1);
    return v;
}

namespace {

// Gathers the fields of an object in a local buffer and hands them to the
// writer in a few appends instead of one a field: a refresh writes little
// else. A field that would take the body past its limit goes to the writer
// on its own, which refuses it with nothing of it written.
class Staged {
public:
    explicit Staged(Writer& w) : w_(w) {}

    // Puts the tag and then the value, low byte first: 0x1234 as a word becomes the tag, 0x34,
    // 0x12. The extra 1 in the size test is the tag.
    void Fixed(std::uint8_t tag, std::uint64_t v, int bytes) {
        if (!Fits(static_cast<std::size_t>(bytes) + 1)) return Direct(tag, v);
        buf_[n_++] = static_cast<char>(tag);
        for (int i = 0; i < bytes; ++i) buf_[n_++] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void Text(const std::string& utf8) {
        // Only plain ASCII short enough is staged; anything else takes the
        // writer's own path (code page, length check).
        const std::size_t size = utf8.size();
        bool ascii = size <= kMaxText;
        for (std::size_t i = 0; ascii && i < size; ++i) ascii = static_cast<unsigned char>(utf8[i]) < 0x80;
        if (!ascii || !Fits(size + 2)) {
            // What is staged must reach the writer before this text does, or the fields would
            // arrive out of order.
            Flush();
            w_.Text(utf8);
            return;
        }
        // As the writer does: a zero byte ends the text, the rest is zeros.
        const std::size_t chars = std::min(size, utf8.find('\0'));
        // The length is carried in the tag byte and a zero follows the text, hence size + 2 bytes
        // in all: "abc" gives kTagText + 3, the three letters and a zero.
        buf_[n_++] = static_cast<char>(size + kTagText);
        std::memcpy(buf_ + n_, utf8.data(), chars);
        std::memset(buf_ + n_ + chars, 0, size - chars + 1);
        n_ += size + 1;
    }
    // Nothing is flushed on destruction, so whoever fills the buffer must call this at the end or
    // lose the last fields.
    void Flush() {
        if (n_) w_.Raw(std::string_view(buf_, n_));
        n_ = 0;
    }

private:
    // Makes room in the buffer first, then tests the limit against the bytes written and staged
    // together. The sum is the same whether or not a flush took place.
    bool Fits(std::size_t n) {
        if (n_ + n > sizeof buf_) Flush();
        return w_.Size() + n_ + n <= kMaxBodyToClient;
    }
    // Reached only when the value would break the body limit. The earlier fields are flushed
    // first, so the writer judges the size with them counted in.
    void Direct(std::uint8_t tag, std::uint64_t v) {
        Flush();
        switch (tag) {
        case kTagChar: w_.Char(static_cast<std::uint8_t>(v)); break;
        case kTagWord: w_.Word(static_cast<std::uint16_t>(v)); break;
        case kTagLong: w_.Long(static_cast<std::int32_t>(static_cast<std::uint32_t>(v))); break;
        default: w_.Double(BitsReal(v)); break;
        }
    }

    Writer& w_;
    char buf_[2048];
    std::size_t n_ = 0;
};

}  // namespace

// Writes just the low bytes that each wire kind has room for; a long of -1 goes out as 0xFFFFFFFF
// and Read restores its sign. The values must have been made for type t.
void Catalogue::Write(Writer& w, const TypeDef& t, const Values& v, const Mask& which) {
    Staged out(w);
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
        if (!which.Get(static_cast<int>(i))) continue;
        const FieldDef& f = t.fields[i];
        for (std::size_t k = 0; k < f.layout.size(); ++k) {
            const int s = f.slots[k];
            switch (f.layout[k]) {
            case Prim::Char: out.Fixed(kTagChar, v.nums[s] & 0xFF, 1); break;
            case Prim::Word: out.Fixed(kTagWord, v.nums[s] & 0xFFFF, 2); break;
            case Prim::Long: out.Fixed(kTagLong, v.nums[s] & 0xFFFFFFFFu, 4); break;
            case Prim::Double: out.Fixed(kTagDouble, v.nums[s], 8); break;
            case Prim::Text: out.Text(v.texts[s]); break;
            }
        }
    }
    out.Flush();
}

// Fields outside the mask keep their values, so a partial update can be read over an existing set.
// If a read throws, the fields before it have already been replaced; a caller that needs all or
// nothing must read into a copy.
void Catalogue::Read(Reader& r, const TypeDef& t, Values& v, const Mask& which) {
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
        if (!which.Get(static_cast<int>(i))) continue;
        const FieldDef& f = t.fields[i];
        for (std::size_t k = 0; k < f.layout.size(); ++k) {
            const int s = f.slots[k];
            try {
                switch (f.layout[k]) {
                // Chars and words are unsigned on the wire; longs keep their sign.
                case Prim::Char: v.nums[s] = r.Char(); break;
                case Prim::Word: v.nums[s] = r.Word(); break;
                case Prim::Long: v.nums[s] = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.Long())); break;
                case Prim::Double: v.nums[s] = RealBits(r.Double()); break;
                case Prim::Text: v.texts[s] = r.Text(); break;
                }
            } catch (const WireError& e) {
                // Adds the field's position, its name and the type, since the reader's own message
                // knows nothing of the catalogue.
                throw WireError("field " + std::to_string(i) + " (" + f.name + ") of " + t.cls + ": " + e.what());
            }
        }
    }
}

std::string Catalogue::FieldText(const TypeDef& t, const Values& v, int field) {
    const FieldDef& f = t.fields[field];
    std::string out;
    if (f.layout.size() > 1) out += '(';
    for (std::size_t k = 0; k < f.layout.size(); ++k) {
        if (k) out += ',';
        const int s = f.slots[k];
        switch (f.layout[k]) {
        case Prim::Char:
        case Prim::Word: out += std::to_string(v.nums[s]); break;
        // Goes through 32 bits to regain the sign, so a slot holding 4294967295 prints as -1.
        case Prim::Long: out += std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(v.nums[s]))); break;
        case Prim::Double: out += DoubleText(BitsReal(v.nums[s])); break;
        // The JSON dump adds the quotes and escapes control characters, and invalid UTF-8 is
        // replaced instead of throwing.
        case Prim::Text: out += json(v.texts[s]).dump(-1, ' ', false, json::error_handler_t::replace); break;
        }
    }
    if (f.layout.size() > 1) out += ')';
    return out;
}

// Takes the values by copy, so the caller's set keeps its secrets. A cleared double reads as 0.0,
// whose bits are all zero.
Values Catalogue::WithoutSecrets(const TypeDef& t, Values v) {
    for (int b : t.secrets.Bits()) {
        const FieldDef& f = t.fields[static_cast<std::size_t>(b)];
        for (std::size_t k = 0; k < f.layout.size(); ++k) {
            if (f.layout[k] == Prim::Text) v.texts[f.slots[k]].clear();
            else v.nums[f.slots[k]] = 0;
        }
    }
    return v;
}

std::string Catalogue::Describe(const TypeDef& t, const Values& v, const Mask& which) {
    std::string out;
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
        if (!which.Get(static_cast<int>(i))) continue;
        if (!out.empty()) out += ' ';
        out += t.fields[i].name;
        out += '=';
        // The secret flag has to be tested here, because FieldText prints the value of whatever
        // field it is given.
        out += t.fields[i].secret ? std::string("(hidden)") : FieldText(t, v, static_cast<int>(i));
    }
    return out;
}

}  // namespace sim
