/*
 * Keeps groups and objects in two hash maps and stamps changes with a shared version counter.
 * Create checks its input, makes the linked sub-groups, then the object; Change and Delete work on
 * objects that exist, and all three record the result through Bump, which moves the object's entry
 * to the end of its group's version order. After, ChangedSince and ChangedAfter read those stamps
 * back for a refresh. Deleting an object takes down the whole tree of groups below it.
 */
#include "sim/engine/Store.h"

#include <algorithm>

namespace sim {

// Turns the catalogue's negative "not found" into an exception, so the index can be used on the
// value slots unchecked. SubGroup asks the catalogue directly instead, because a missing link is
// an ordinary answer there.
int Object::Field(std::string_view field) const {
    const int i = def->Find(field);
    if (i < 0) throw StoreError(def->cls + " has no field " + std::string(field));
    return i;
}

std::int64_t Object::Int(std::string_view field, int part) const { return values.Int(*def, Field(field), part); }
double Object::Real(std::string_view field, int part) const { return values.Real(*def, Field(field), part); }
const std::string& Object::Str(std::string_view field) const { return values.Str(*def, Field(field)); }

Store::Store(const Catalogue& catalogue) : catalogue_(catalogue) {
    for (const auto& [gid, wnd] : StandardRoots()) AddGroup(gid, wnd, 0);
}

const std::vector<std::pair<std::uint32_t, int>>& Store::StandardRoots() {
    static const std::vector<std::pair<std::uint32_t, int>> roots = {
        {19, 7},  {21, 6},  {20, 35}, {3, 11},  {4, 10},  {5, 9},   {6, 17},  {8, 5},   {2, 1},   {7, 18},  {9, 20},
        {11, 24}, {12, 26}, {10, 23}, {22, 25}, {13, 27}, {14, 28}, {15, 29}, {16, 31}, {17, 32}, {23, 33},
    };
    return roots;
}

Group& Store::AddGroup(std::uint32_t gid, int wnd, std::uint32_t owner) {
    // Zero is kept out of the map because a link field holding 0 means "no group yet" and an owner
    // of 0 marks a root.
    if (gid == 0) throw StoreError("group id 0");
    if (groups_.count(gid)) throw StoreError("group " + std::to_string(gid) + " exists already");
    Group& g = groups_[gid];
    g.gid = gid;
    g.wnd = wnd;
    g.owner = owner;
    // Keeps generated ids above the ones given by hand: adding group 250 while nextGid_ is 100
    // moves it to 251. The standard roots, all below 100, leave it alone.
    if (gid >= nextGid_) nextGid_ = gid + 1;
    return g;
}

Group* Store::FindGroup(std::uint32_t gid) {
    const auto it = groups_.find(gid);
    return it == groups_.end() ? nullptr : &it->second;
}

const Group* Store::FindGroup(std::uint32_t gid) const {
    const auto it = groups_.find(gid);
    return it == groups_.end() ? nullptr : &it->second;
}

Object* Store::Find(std::uint32_t id) {
    const auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second.get();
}

const Object* Store::Find(std::uint32_t id) const {
    const auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second.get();
}

Object* Store::OwnerOf(std::uint32_t gid) {
    const Group* g = FindGroup(gid);
    return g && g->owner ? Find(g->owner) : nullptr;
}

// Null covers three cases: the type has no such field, the field is no group link, or the linked
// group does not exist.
Group* Store::SubGroup(const Object& o, std::string_view linkField) {
    const int f = o.def->Find(linkField);
    if (f < 0 || !o.def->fields[f].IsGroupLink()) return nullptr;
    return FindGroup(static_cast<std::uint32_t>(o.values.Int(*o.def, f)));
}

std::uint32_t Store::NextGroupId() {
    while (groups_.count(nextGid_)) ++nextGid_;
    return nextGid_++;
}

void Store::ReserveId(std::uint32_t id) {
    // With nextId_ at 1000, reserving 1500 moves it to 1501, while reserving 900 changes nothing.
    // An id that NextId just handed out is already below the counter.
    if (id >= nextId_ && id < kFixedIds) nextId_ = id + 1;
}

std::uint32_t Store::NextId() {
    while (objects_.count(nextId_)) ++nextId_;
    return nextId_++;
}

// An object has one live entry in its group, so its previous one goes before the new one is added.
// With the counter at 9, changing an object last stamped 5 removes entry 5 and adds entry 10. An
// oldVersion of 0 means there is no entry to replace.
std::uint32_t Store::Bump(Group& g, std::uint32_t id, std::uint32_t oldVersion, bool deleted) {
    if (oldVersion) g.byVersion.erase(oldVersion);
    ++version_;
    g.byVersion[version_] = GroupEntry{id, deleted};
    g.lastChange = version_;
    return version_;
}

Object& Store::Create(int type, std::uint32_t gid, Values values, std::uint32_t id) {
    const TypeDef* def = catalogue_.Find(type);
    if (!def) throw StoreError("unknown object type " + std::to_string(type));
    // This pointer stays good while AddGroup inserts the sub-groups below, since an unordered_map
    // does not move its elements when it grows.
    Group* g = FindGroup(gid);
    if (!g) throw StoreError("no group " + std::to_string(gid));
    // Two-sided orders live in an order group but have a window type of
    // their own.
    if (def->wnd != g->wnd && !(def->wnd == 30 && g->wnd == 15))
        throw StoreError(def->cls + " (window type " + std::to_string(def->wnd) + ") cannot live in group " +
                         std::to_string(gid) + " of window type " + std::to_string(g->wnd));
    // The slots are indexed without bounds checks later on, so the two vectors must have exactly
    // the sizes the type asks for.
    if (values.nums.size() != static_cast<std::size_t>(def->numbers) ||
        values.texts.size() != static_cast<std::size_t>(def->texts))
        throw StoreError("values do not fit " + def->cls);
    if (id == 0) id = NextId();
    if (objects_.count(id)) throw StoreError("object " + std::to_string(id) + " exists already");
    ReserveId(id);
    // Sub-groups first, so that a clash leaves nothing half made.
    std::vector<std::pair<std::uint32_t, int>> subs;
    for (std::size_t i = 0; i < def->fields.size(); ++i) {
        const FieldDef& f = def->fields[i];
        if (!f.IsGroupLink()) continue;
        auto sub = static_cast<std::uint32_t>(values.Int(*def, static_cast<int>(i)));
        if (sub == 0) {
            sub = NextGroupId();
            // The generated id is written back into the values, so that the stored object's link
            // field leads to the group made for it.
            values.SetInt(*def, static_cast<int>(i), sub);
        } else if (groups_.count(sub)) {
            throw StoreError("sub-group " + std::to_string(sub) + " of " + def->cls + " exists already");
        }
        // Groups are not added until the loop has ended, so the check against groups_ cannot see
        // two links of this same object that hold one id.
        for (const auto& s : subs)
            if (s.first == sub) throw StoreError("sub-group " + std::to_string(sub) + " linked twice");
        subs.emplace_back(sub, f.subWnd);
    }
    for (const auto& [sub, wnd] : subs) AddGroup(sub, wnd, id);
    auto o = std::make_unique<Object>();
    o->id = id;
    o->gid = gid;
    o->def = def;
    o->values = std::move(values);
    o->version = Bump(*g, id, 0, false);
    // All fields count as changed at creation, so ChangedAfter with an older version reports each
    // one whose flags allow it.
    o->changedAt.assign(def->fields.size(), o->version);
    g->members.insert(id);
    g->tombstones.erase(id);
    Object& ref = *o;
    objects_.emplace(id, std::move(o));
    return ref;
}

// Group links are skipped even when the mask names them, because the groups they lead to are made
// in Create and dropped in Delete.
Mask Store::Change(Object& o, const Values& values, const Mask& which) {
    Mask changed;
    for (std::size_t i = 0; i < o.def->fields.size(); ++i) {
        const int f = static_cast<int>(i);
        if (!which.Get(f) || o.def->fields[i].IsGroupLink() || o.values.Same(*o.def, f, values)) continue;
        const FieldDef& fd = o.def->fields[i];
        // A field can have several parts, with texts and numbers in separate vectors; the layout
        // tells which vector a part's slot belongs to.
        for (std::size_t k = 0; k < fd.layout.size(); ++k) {
            if (fd.layout[k] == Prim::Text) o.values.texts[fd.slots[k]] = values.texts[fd.slots[k]];
            else o.values.nums[fd.slots[k]] = values.nums[fd.slots[k]];
        }
        changed.Set(f);
    }
    // Returning before Bump keeps an unchanged object from appearing in the next refresh.
    if (changed.Empty()) return changed;
    Group& g = *FindGroup(o.gid);
    o.version = Bump(g, o.id, o.version, false);
    for (int f : changed.Bits()) o.changedAt[f] = o.version;
    return changed;
}

// Recurses through the link fields of the members, depth first. The objects get no deletion
// entries of their own, since the version list that would hold them disappears with the group. An
// unknown gid, 0 included, is ignored.
void Store::DropGroup(std::uint32_t gid) {
    Group* g = FindGroup(gid);
    if (!g) return;
    const std::vector<std::uint32_t> members(g->members.begin(), g->members.end());
    for (std::uint32_t id : members) {
        Object* o = Find(id);
        if (!o) continue;
        for (std::size_t i = 0; i < o->def->fields.size(); ++i)
            if (o->def->fields[i].IsGroupLink())
                DropGroup(static_cast<std::uint32_t>(o->values.Int(*o->def, static_cast<int>(i))));
        objects_.erase(id);
    }
    groups_.erase(gid);
}

void Store::Delete(std::uint32_t id) {
    Object* o = Find(id);
    if (!o) throw StoreError("no object " + std::to_string(id));
    // The sub-groups go first, while the object's link values can still be read.
    for (std::size_t i = 0; i < o->def->fields.size(); ++i)
        if (o->def->fields[i].IsGroupLink())
            DropGroup(static_cast<std::uint32_t>(o->values.Int(*o->def, static_cast<int>(i))));
    Group& g = *FindGroup(o->gid);
    // Needs the object's old version to replace its live entry, so it has to run before the object
    // is erased.
    const std::uint32_t v = Bump(g, id, o->version, true);
    g.members.erase(id);
    g.tombstones[id] = v;
    objects_.erase(id);
}

void Store::ForgetDeletions(std::uint32_t gid) {
    Group* g = FindGroup(gid);
    if (!g) return;
    for (const auto& [id, v] : g->tombstones) g->byVersion.erase(v);
    g->tombstones.clear();
    // The horizon takes the group's newest version, not that of the newest deletion. With a
    // deletion at 7 and a live change at 9, it becomes 9.
    g->horizon = g->lastChange;
}

// Strictly above the stamp: with entries 3 and 8, stamp 3 gives 8 and stamp 8 gives null. The
// pointer leads into the map, so it must not be kept past the next change to that object.
const std::pair<const std::uint32_t, GroupEntry>* Store::After(const Group& g, std::uint32_t stamp) const {
    const auto it = g.byVersion.upper_bound(stamp);
    return it == g.byVersion.end() ? nullptr : &*it;
}

std::vector<const Group*> Store::ChangedSince(std::uint32_t stamp) const {
    std::vector<const Group*> out;
    for (const auto& [gid, g] : groups_)
        if (g.lastChange > stamp) out.push_back(&g);
    // The hash map yields groups in no useful order. Two groups found here cannot tie, because a
    // version is handed out once and to one group.
    std::sort(out.begin(), out.end(), [](const Group* a, const Group* b) { return a->lastChange < b->lastChange; });
    return out;
}

Mask Store::ChangedAfter(const Object& o, std::uint32_t version) const {
    Mask m;
    for (std::size_t i = 0; i < o.def->fields.size(); ++i)
        if (o.changedAt[i] > version && (o.def->fields[i].flags & (kInFull | kByUpdate))) m.Set(static_cast<int>(i));
    return m;
}

}  // namespace sim
