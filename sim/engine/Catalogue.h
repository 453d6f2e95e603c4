#pragma once
// The field catalogue: for each object type the server sends, its fields in
// wire order (which is also the order of the field-mask bits), the wire
// fields each one carries and its flags. Read from sim/catalogue.json, a
// transcription of the item classes' own field lists that the simulator
// keeps apart from the terminal's descriptor lists on purpose.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/engine/Wire.h"

namespace sim {

// Flag bits of a field.
enum FieldFlag : int {
    kInCreate = 1,   // sent by the terminal in create requests
    kInFull = 2,     // part of a full object sent by the server
    kInChange = 4,   // sent by the terminal in change requests
    kByUpdate = 8,   // applied by the terminal from change updates
};

enum class Prim : std::uint8_t { Char, Word, Long, Double, Text };

struct FieldDef {
    std::string name;
    std::string desc;        // descriptor class as transcribed; empty when only the wire kind is known
    int declaredFlags = 0;   // as transcribed
    int flags = 0;           // in effect (an unbound control keeps only 2 and 8)
    bool bound = true;
    int maxLen = 0;          // text fields: the length byte of the list, 0 when none is given
    int subWnd = 0;          // sub-group links: window type of the sub-group
    bool secret = false;     // a credential: sent only to its own user, never shown
    std::vector<Prim> layout;  // the wire fields under this one mask bit
    std::vector<int> slots;    // per wire field: index into the numbers or the texts of a value set

    bool IsGroupLink() const { return subWnd != 0; }
    bool IsPlaceholder() const { return desc == "TNoOption"; }
    bool IsTime() const { return desc == "TTimeOption"; }
};

struct TypeDef {
    int code = 0;
    std::string cls;
    int wnd = 0;
    std::vector<FieldDef> fields;
    int numbers = 0;  // numeric slots of a value set
    int texts = 0;    // text slots of a value set
    Mask full;        // FlagMask(kInFull), kept since every object sent needs it
    Mask secrets;     // the secret fields (credentials)

    //! Index of a field by name, -1 when absent.
    int Find(std::string_view name) const;
    //! Bits of the fields whose flags share a bit with `mode`.
    Mask FlagMask(int mode) const;
};

//! The values of one object's fields: numbers (chars, words and longs as
//! integers, doubles by their bits) and texts (UTF-8), by the slots of the
//! type's fields.
struct Values {
    std::vector<std::uint64_t> nums;
    std::vector<std::string> texts;

    std::int64_t Int(const TypeDef& t, int field, int part = 0) const;
    double Real(const TypeDef& t, int field, int part = 0) const;
    const std::string& Str(const TypeDef& t, int field) const;
    void SetInt(const TypeDef& t, int field, std::int64_t v, int part = 0);
    void SetReal(const TypeDef& t, int field, double v, int part = 0);
    void SetStr(const TypeDef& t, int field, std::string v);
    //! True when field `field` holds the same in both.
    bool Same(const TypeDef& t, int field, const Values& other) const;
};

class Catalogue {
public:
    //! Reads the JSON data file; throws std::runtime_error naming the fault.
    static Catalogue FromJson(std::string_view text);
    //! The catalogue compiled into the program from sim/catalogue.json.
    static const Catalogue& Builtin();

    const TypeDef* Find(int code) const;
    const std::map<int, TypeDef>& Types() const { return types_; }

    //! A value set of the type with every field cleared (times of day -1).
    static Values Blank(const TypeDef& t);

    //! Writes the fields whose bits are set in `which`, in wire order.
    static void Write(Writer& w, const TypeDef& t, const Values& v, const Mask& which);
    //! Reads the fields whose bits are set in `which` into `v`.
    static void Read(Reader& r, const TypeDef& t, Values& v, const Mask& which);
    //! The values with every secret field cleared (numbers 0, texts empty).
    static Values WithoutSecrets(const TypeDef& t, Values v);
    //! "Name=value" for every field whose bit is set, blank-separated; a
    //! secret field shows as "Name=(hidden)".
    static std::string Describe(const TypeDef& t, const Values& v, const Mask& which);
    //! One field's value as text ("1.5", "\"abc\"", "(1.5,10)").
    static std::string FieldText(const TypeDef& t, const Values& v, int field);

private:
    std::map<int, TypeDef> types_;
};

//! Locale-free text of a double: the shortest form that reads back exactly.
std::string DoubleText(double v);

}  // namespace sim
