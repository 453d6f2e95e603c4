#pragma once
// The valuation group dialog's form as a script: each showing runs the next
// step (which types into the controls and chooses rows as a user does) and
// answers its result; with none left it answers Cancel. The lists the model
// filled and the rows chosen are kept by the list box's name.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "orders/model/MpriceDlgModel.h"

namespace testenv {

class ScriptedMpriceView final : public IMpriceDlgView {
public:
    void ShowList(const std::string& name, const std::vector<std::string>& rows, int selected) override {
        lists[name] = rows;
        chosen[name] = selected;
    }
    int Selected(const std::string& name) const override { return chosen.at(name); }
    int Exec() override {
        ++showings;
        if (steps.empty()) return 2;
        auto step = std::move(steps.front());
        steps.pop_front();
        if (step.first) step.first();
        return step.second;
    }
    void Focus(const std::string& name) override { focus.push_back(name); }

    //! The row of a list's text, -1 when there is none such.
    int Row(const std::string& name, const std::string& text) const {
        const auto& rows = lists.at(name);
        const auto it = std::find(rows.begin(), rows.end(), text);
        return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    }
    //! The user picks a row by its text (none when there is none such).
    void Choose(const std::string& name, const std::string& text) { chosen[name] = Row(name, text); }

    std::deque<std::pair<std::function<void()>, int>> steps;
    std::map<std::string, std::vector<std::string>> lists;
    std::map<std::string, int> chosen;
    std::vector<std::string> focus;
    int showings = 0;
};

}  // namespace testenv
