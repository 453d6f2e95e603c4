/*
 * Turns JSON scenarios into objects of a running server. Dates, times and field values are first
 * brought to the form the catalogue asks for; LoadScenario then applies the server settings, puts
 * the objects in the order of their array, has the quotation lines rebuilt and, if asked, adds a
 * generated market. Order matters: a text beginning with "@" refers to an object put earlier in
 * the same scenario. Errors come out as exceptions that name the place in the scenario, and
 * objects put before the error are not taken back.
 */
#include "sim/core/Scenario.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sim/core/Digest.h"

namespace sim {

using nlohmann::json;

namespace {

// The "scenario: " prefix is more than decoration: LoadScenario looks for it to tell an error that
// already names its place from one that still needs it.
[[noreturn]] void Bad(const std::string& where, const std::string& what) {
    throw std::runtime_error("scenario: " + where + ": " + what);
}

// Whole numbers of a text like "2025-03-14", split at `sep`.
std::vector<int> Parts(const std::string& text, char sep) {
    // An empty result means the text was malformed; callers see it as a wrong number of parts.
    // "2025-03-14" split at '-' gives 2025, 3, 14, while "2025--14" gives nothing because of its
    // empty piece.
    std::vector<int> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find(sep, at);
        const std::string piece = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        int v = 0;
        const auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        // from_chars stops quietly at the first character it cannot use, so the end pointer has to
        // be compared as well; otherwise "14x" would pass as 14.
        if (piece.empty() || ec != std::errc() || p != piece.data() + piece.size()) return {};
        out.push_back(v);
        if (end == std::string::npos) return out;
        at = end + 1;
    }
}

// A type is given by its number or by its class name; names are searched one by one through the
// catalogue. Bad does not return, so the function needs no value after it.
const TypeDef& TypeOf(const Catalogue& cat, const json& j, const std::string& where) {
    if (j.is_number_integer()) {
        if (const TypeDef* t = cat.Find(j.get<int>())) return *t;
    } else if (j.is_string()) {
        for (const auto& [code, t] : cat.Types())
            if (t.cls == j.get<std::string>()) return t;
    }
    Bad(where, "unknown object type " + j.dump());
}

// The password goes through CP1251 before the digest is made. Server::Login compares these two
// fields with the two longs the terminal sends, so both halves must be set together.
void SetDigest(const TypeDef& t, Values& v, const std::string& password) {
    const Digest d = PasswordDigestOf(ToCp1251(password));
    v.SetInt(t, t.Find("PwdDigestLo"), static_cast<std::int32_t>(d.first));
    v.SetInt(t, t.Find("PwdDigestHi"), static_cast<std::int32_t>(d.second));
}

}  // namespace

// Parse errors are turned into runtime_error with the path in front, since the JSON library's own
// message does not say which file was read.
json ReadJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return json::parse(ss.str());
    } catch (const json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// Packs year, month and day as year << 16 | month << 8 | day, so that later dates are larger
// numbers: 2025-03-14 becomes 0x07E9030E, that is 132711182.
std::int32_t ParseDate(const std::string& text) {
    const auto p = Parts(text, '-');
    if (p.size() != 3 || p[1] < 1 || p[1] > 12 || p[2] < 1 || p[2] > 31) throw std::runtime_error("not a date: " + text);
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

// Seconds may be left out and then count as 0: "10:30" becomes 10 << 16 | 30 << 8, that is 663040.
// The checks for negative parts are needed because Parts accepts a minus sign when the separator
// is a colon.
std::int32_t ParseTime(const std::string& text) {
    const auto p = Parts(text, ':');
    if ((p.size() != 2 && p.size() != 3) || p[0] < 0 || p[0] > 23 || p[1] < 0 || p[1] > 59 ||
        (p.size() == 3 && (p[2] < 0 || p[2] > 59)))
        throw std::runtime_error("not a time of day: " + text);
    return (p[0] << 16) | (p[1] << 8) | (p.size() == 3 ? p[2] : 0);
}

// Starts from a blank object, so fields the JSON leaves out keep their blank values, and null
// stands for no fields at all. If `given` is passed, it collects the fields that were named, which
// lets a caller tell a field set to its blank value from one left out.
Values ValuesFromJson(const TypeDef& t, const json& fields, const std::function<std::int64_t(const std::string&)>& resolve,
                      Mask* given) {
    Values v = Catalogue::Blank(t);
    if (fields.is_null()) return v;
    if (!fields.is_object()) throw std::runtime_error(t.cls + ": fields are an object");
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const int f = t.Find(it.key());
        if (f < 0) throw std::runtime_error(t.cls + " has no field " + it.key());
        if (given) given->Set(f);
        const FieldDef& fd = t.fields[f];
        // A field of one part takes a bare value, which is wrapped here so that the loop below
        // serves both cases. A field of two parts needs an array of exactly two, such as [1.5, 2].
        const json parts = fd.layout.size() > 1 ? it.value() : json::array({it.value()});
        if (!parts.is_array() || parts.size() != fd.layout.size())
            throw std::runtime_error(t.cls + "." + fd.name + ": " + std::to_string(fd.layout.size()) + " values expected");
        for (std::size_t k = 0; k < fd.layout.size(); ++k) {
            const json& p = parts[k];
            const std::string where = t.cls + "." + fd.name;
            switch (fd.layout[k]) {
            case Prim::Text:
                if (!p.is_string()) throw std::runtime_error(where + ": a text is expected");
                // The limit applies to the CP1251 form, not to the UTF-8 text that is kept: a
                // Cyrillic letter takes two bytes in UTF-8 but counts as one here.
                if (ToCp1251(p.get<std::string>()).size() > kMaxText) throw std::runtime_error(where + ": longer than 250 bytes");
                v.texts[fd.slots[k]] = p.get<std::string>();
                break;
            case Prim::Double:
                if (!p.is_number()) throw std::runtime_error(where + ": a number is expected");
                v.SetReal(t, f, p.get<double>(), static_cast<int>(k));
                break;
            default: {
                std::int64_t n = 0;
                if (p.is_number_integer()) {
                    n = p.get<std::int64_t>();
                } else if (p.is_boolean()) {
                    n = p.get<bool>() ? 1 : 0;
                } else if (p.is_string()) {
                    // The order of the tests matters: "@" comes first, so a key with '-' or ':' in
                    // its name is not read as a date or a time. Digits in quotes, such as "12",
                    // are refused, and dates and times are taken just for Long parts.
                    const std::string s = p.get<std::string>();
                    // Packed dates and times are written as such in any long field.
                    if (!s.empty() && s[0] == '@') n = resolve(s);
                    else if (fd.layout[k] == Prim::Long && s.find('-') != std::string::npos) n = ParseDate(s);
                    else if (fd.layout[k] == Prim::Long && s.find(':') != std::string::npos) n = ParseTime(s);
                    else throw std::runtime_error(where + ": a number is expected, not \"" + s + "\"");
                } else {
                    throw std::runtime_error(where + ": a number is expected");
                }
                v.SetInt(t, f, n, static_cast<int>(k));
            }
            }
        }
    }
    return v;
}

std::map<std::string, std::uint32_t> LoadScenario(Server& server, const json& scenario) {
    std::map<std::string, std::uint32_t> keys;
    if (!scenario.is_object()) Bad("top", "a scenario is a JSON object");
    Store& store = server.store();
    const Catalogue& cat = store.catalogue();
    try {
        if (scenario.contains("server")) {
            const json& s = scenario.at("server");
            // `c` is a reference to the live settings and each present value serves as the
            // default, so a scenario changes just what it names.
            ServerConfig& c = server.config();
            c.versionText = s.value("version", c.versionText);
            c.major = s.value("major", c.major);
            c.minor = s.value("minor", c.minor);
            c.updateHint = s.value("updateHint", c.updateHint);
            c.testSystem = s.value("testSystem", c.testSystem);
            if (s.contains("tradeDate")) c.tradeDate = ParseDate(s.at("tradeDate").get<std::string>());
        }
    } catch (const std::exception& e) {
        Bad("server", e.what());
    }
    // "@key" gives the id of an earlier object, "@key.Field" an integer field of it. In "@mkt.Lot"
    // the dot is at 4, so the key is the 3 characters from position 1. The field is read from the
    // store, so it shows what the object holds now and not what the JSON said.
    auto resolve = [&](const std::string& ref) -> std::int64_t {
        const std::size_t dot = ref.find('.');
        const std::string key = ref.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
        const auto it = keys.find(key);
        if (it == keys.end()) throw std::runtime_error("unknown key in " + ref + " (keys name earlier objects)");
        if (dot == std::string::npos) return it->second;
        const Object* o = store.Find(it->second);
        const int f = o ? o->def->Find(ref.substr(dot + 1)) : -1;
        if (f < 0) throw std::runtime_error("no field in " + ref);
        return o->values.Int(*o->def, f);
    };
    const json objects = scenario.value("objects", json::array());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const json& jo = objects[i];
        const std::string where = "objects[" + std::to_string(i) + "]" + (jo.contains("key") ? " (" + jo.value("key", "") + ")" : "");
        try {
            const TypeDef& t = TypeOf(cat, jo.at("type"), where);
            std::uint32_t gid = 0;
            // The group is required. It may be a reference because the number of a group that
            // belongs to another object is known just after that object has been put.
            const json& g = jo.at("group");
            if (g.is_number_integer()) gid = g.get<std::uint32_t>();
            else if (g.is_string()) gid = static_cast<std::uint32_t>(resolve(g.get<std::string>()));
            else Bad(where, "group is a number or \"@key.Field\"");
            Values v = ValuesFromJson(t, jo.value("fields", json::object()), resolve);
            const bool user = IsUserType(t.code);
            // Set after the fields, so the digest of "password" replaces any digest the fields
            // themselves carried.
            if (user) SetDigest(t, v, jo.value("password", std::string()));
            const Object& o = server.exchange().Put(t.code, gid, std::move(v), jo.value("id", 0u));
            if (user) {
                // The login flags are kept beside the object, under its id, and Login reads them
                // from there. Without them an account is open, not expired and has its password
                // set.
                UserAuth a;
                a.password = jo.value("password", std::string());
                a.locked = jo.value("locked", false);
                a.sslOnly = jo.value("sslOnly", false);
                a.expired = jo.value("expired", false);
                a.passwordSet = jo.value("passwordSet", true);
                server.SetUserAuth(o.id, a);
            }
            if (jo.contains("key")) {
                const std::string key = jo.at("key").get<std::string>();
                // emplace leaves the first entry alone when the key exists, so a repeated key is
                // reported instead of quietly redirecting later references.
                if (!keys.emplace(key, o.id).second) Bad(where, "key used twice");
            }
        } catch (const std::runtime_error& e) {
            // Bad is also called inside this try block. Its errors already carry the place and go
            // on as they are; wrapping them again would name it twice.
            if (std::string(e.what()).rfind("scenario:", 0) == 0) throw;
            Bad(where, e.what());
        } catch (const json::exception& e) {
            // The JSON library's exceptions do not derive from runtime_error, so a missing "type"
            // or "group" would escape the handler above.
            Bad(where, e.what());
        }
    }
    // Quotation lines follow from the orders.
    server.exchange().RequoteAll();
    if (scenario.contains("generate")) {
        const json& g = scenario.at("generate");
        MarketSize size;
        size.instruments = g.value("instruments", size.instruments);
        size.orders = g.value("orders", size.orders);
        size.tradeAccounts = g.value("tradeAccounts", size.tradeAccounts);
        size.positionsPerAccount = g.value("positionsPerAccount", size.positionsPerAccount);
        GenerateMarket(server, size);
    }
    return keys;
}

// Builds a whole market from the top down: organisation, firm and user, accounts with positions,
// then market, sector, instrument groups, instruments and orders. Parents have to be put first,
// because the groups of their children are read from the stored parent.
GeneratedMarket GenerateMarket(Server& server, const MarketSize& size) {
    Store& store = server.store();
    Exchange& ex = server.exchange();
    const Catalogue& cat = store.catalogue();
    GeneratedMarket out;
    // The type must exist in the catalogue, as the result of Find is used unchecked. Callers hold
    // the returned reference while putting more objects, so stored objects must stay at their
    // address as the store grows.
    auto make = [&](int type, std::uint32_t gid, const std::function<void(const TypeDef&, Values&)>& fill) -> Object& {
        const TypeDef& t = *cat.Find(type);
        Values v = Catalogue::Blank(t);
        fill(t, v);
        return ex.Put(type, gid, std::move(v));
    };
    auto text = [](const TypeDef& t, Values& v, const char* f, const std::string& s) { v.SetStr(t, t.Find(f), s); };
    auto num = [](const TypeDef& t, Values& v, const char* f, std::int64_t n) { v.SetInt(t, t.Find(f), n); };
    auto real = [](const TypeDef& t, Values& v, const char* f, double d, int part = 0) { v.SetReal(t, t.Find(f), d, part); };

    const std::uint32_t serial = store.Version();  // tells generated markets apart
    const std::string tag = "G" + std::to_string(serial);
    const Object& organ = make(44, 3, [&](const TypeDef& t, Values& v) { text(t, v, "Name", "Bench organisation " + tag); });
    const Object& firm = make(34, 4, [&](const TypeDef& t, Values& v) {
        num(t, v, "OrganId", organ.id);
        // The remainder keeps the nick within eight characters: serial 12345 gives "BENCH345".
        text(t, v, "NickName", "BENCH" + std::to_string(serial % 1000));
    });
    const Object& user = make(7, 5, [&](const TypeDef& t, Values& v) {
        text(t, v, "NickName", "bench");
        num(t, v, "FirmId", firm.id);
        text(t, v, "UserName", "Benchmark trader");
        SetDigest(t, v, "bench");
    });
    out.user = user.id;
    server.SetUserAuth(user.id, UserAuth{"bench", false, false, false, true});
    std::vector<std::uint32_t> accounts;
    for (int a = 0; a < size.tradeAccounts; ++a) {
        const Object& acc = make(23, 19, [&](const TypeDef& t, Values& v) {
            num(t, v, "OrganId", organ.id);
            text(t, v, "Name", tag + "-ACC" + std::to_string(a + 1));
        });
        accounts.push_back(acc.id);
        const std::uint32_t pg = static_cast<std::uint32_t>(acc.Int("PosAccGroup"));
        for (int p = 0; p < size.positionsPerAccount; ++p)
            make(25, pg, [&](const TypeDef& t, Values& v) {
                // Positions name instruments by the codes given further down, "I1", "I2" and so
                // on. The third position is in I3 and holds 3000.
                text(t, v, "Instr", "I" + std::to_string(p + 1));
                real(t, v, "InPos", 1000.0 * (p + 1));
                real(t, v, "CurPos", 1000.0 * (p + 1));
            });
    }
    out.tradeAccount = accounts.empty() ? 0 : accounts.front();
    const Object& market = make(17, 2, [&](const TypeDef& t, Values& v) {
        text(t, v, "Name", "BENCH " + tag);
        text(t, v, "FullNameRus", "Тестовый рынок " + tag);
        text(t, v, "FullNameEng", "Bench market " + tag);
        num(t, v, "Stock", 1);
        text(t, v, "MarketCode", "B");
    });
    out.market = market.id;
    const Object& sector = make(15, static_cast<std::uint32_t>(market.Int("ChildGroup")), [&](const TypeDef& t, Values& v) {
        text(t, v, "Name", "Shares " + tag);
        num(t, v, "Lot", 1);
        num(t, v, "Opening", 1);
        num(t, v, "Clearing", 1);
    });
    const auto groupsOfSector = static_cast<std::uint32_t>(sector.Int("ChildGroup"));
    // Orders that do not divide evenly go one each to the first instruments: 10 orders on 4
    // instruments give 3, 3, 2, 2. With no instruments the division is avoided and no orders are
    // made.
    const int perOrder = size.instruments > 0 ? size.orders / size.instruments : 0;
    int extra = size.instruments > 0 ? size.orders % size.instruments : 0;
    std::uint32_t instrumentGroup = 0;
    std::uint32_t orderNumber = 0;
    const auto [now, date] = server.Now();
    for (int i = 0; i < size.instruments; ++i) {
        // A new group starts with every hundredth instrument. The first pass, at i = 0, sets
        // instrumentGroup before any instrument needs it.
        if (i % 100 == 0) {
            const Object& grp = make(46, groupsOfSector, [&](const TypeDef& t, Values& v) {
                text(t, v, "Name", "Group " + std::to_string(i / 100 + 1));
            });
            instrumentGroup = static_cast<std::uint32_t>(grp.Int("ChildGroup"));
        }
        const Object& instr = make(48, instrumentGroup, [&](const TypeDef& t, Values& v) {
            const std::string code = "I" + std::to_string(i + 1);
            text(t, v, "Name", code);
            text(t, v, "ExtCode", code);
            text(t, v, "FullNameRus", "Инструмент " + code);
            text(t, v, "FullNameEng", "Instrument " + code);
            num(t, v, "State", 2);
            num(t, v, "Lot", 1);
            num(t, v, "Atom", 1);
            num(t, v, "PriceZoom", 1);
            num(t, v, "VisualPrecision", 2);
            real(t, v, "PriceStep", 0.01);
            real(t, v, "Nominal", 1000);
        });
        if (i == 0) out.firstInstrument = instr.id;
        const auto orders = static_cast<std::uint32_t>(instr.Int("OrderGroup"));
        const int count = perOrder + (extra > 0 ? 1 : 0);
        if (extra > 0) --extra;
        for (int k = 0; k < count; ++k) {
            // Buys below 100, sells above: a book that never crosses.
            const bool sell = k % 2 == 1;
            make(53, orders, [&](const TypeDef& t, Values& v) {
                num(t, v, "Number", ++orderNumber);
                num(t, v, "UserId", user.id);
                num(t, v, "TrdAccId", accounts.empty() ? 0 : accounts[static_cast<std::size_t>(k) % accounts.size()]);
                num(t, v, "Direction", sell ? 1 : 0);
                // Each pair of orders lies one step further from 100: k = 0 buys at 99.99, k = 1
                // sells at 100.01, k = 2 buys at 99.98, k = 3 sells at 100.02.
                real(t, v, "Price", sell ? 100.0 + 0.01 * (k / 2 + 1) : 100.0 - 0.01 * (k / 2 + 1));
                num(t, v, "Quantity", 10 + k);
                num(t, v, "RestQuantity", 10 + k);
                num(t, v, "State", 1);
                num(t, v, "RegTime", now);
                num(t, v, "RegDate", date);
            });
        }
    }
    return out;
}

}  // namespace sim
