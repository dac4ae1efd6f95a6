/*
 * Turns the printed lines of a zone-budget listing into tables in one pass, working by fixed
 * 0-based columns. A title line opens a table, and the lines after it fill that table until its
 * percent discrepancy closes it. The OUT heading switches the target from inflow to outflow, so
 * the order of the lines carries meaning. The lookups by label then search the terms gathered this
 * way.
 */
#include "support/zone_budget_file.hpp"

#include <stdexcept>
#include <string>

namespace pelorin::test {

namespace {

// Labels match exactly, padding included, since the stored ones are 16-column slices. With
// duplicates the first wins, and a missing label throws rather than passing for a zero flow.
double term_value(const std::vector<std::pair<std::string, double>>& terms, const std::string& label) {
    for (const auto& [l, v] : terms)
        if (l == label) return v;
    throw std::runtime_error("no zone-budget term \"" + label + "\"");
}

// Without an equals sign find gives npos, npos + 1 wraps to 0 and the whole line is parsed;
// std::stod throws if it does not start with a number.
double value_after_equals(const std::string& line) { return std::stod(line.substr(line.find('=') + 1)); }

}  // namespace

double ZoneBudgetTable::in_term(const std::string& label) const { return term_value(in_terms, label); }
double ZoneBudgetTable::out_term(const std::string& label) const { return term_value(out_terms, label); }

std::vector<ZoneBudgetTable> zone_budget_tables(const std::vector<std::string>& lines) {
    const std::string zone_head = "     Flow Budget for Zone";
    const std::string composite_head = "     Flow Budget for Composite Zone ";
    const auto at = [](const std::string& l, std::size_t from, const std::string& text) {
        return l.size() >= from + text.size() && l.compare(from, text.size(), text) == 0;
    };
    const auto blank_to = [](const std::string& l, std::size_t n) {
        return l.size() > n && l.find_first_not_of(' ') == n;
    };
    std::vector<ZoneBudgetTable> tables;
    ZoneBudgetTable* t = nullptr;
    bool out_part = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // "...Zone nnn at Time Step sss of Stress Period ppp", or "...Zone L at ...".
        const bool composite = at(l, 0, composite_head);
        if (composite || at(l, 0, zone_head)) {
            // Growing the vector can move the tables, so the pointer is taken anew after each
            // insertion.
            tables.emplace_back();
            t = &tables.back();
            t->composite = composite;
            const std::size_t name_at = composite ? composite_head.size() : zone_head.size();
            t->name = l.substr(name_at, composite ? 1 : 3);
            const std::size_t step_at = l.find(" at Time Step") + 13;
            t->kstp = std::stoi(l.substr(step_at, 3));
            t->kper = std::stoi(l.substr(l.find(" of Stress Period") + 17, 3));
            t->first_line = static_cast<int>(i) - (composite ? 3 : 2);
            out_part = false;
            continue;
        }
        if (t == nullptr) continue;
        // Member numbers sit in 4-column fields from column 5: in a line of 13 characters the
        // fields start at 5 and 9, giving two zones. An empty line ends the list.
        if (t->composite && t->members.empty() && l.find("consists of the following") != std::string::npos) {
            for (std::size_t k = i + 1; k < lines.size() && !lines[k].empty(); ++k)
                for (std::size_t c = 5; c + 4 <= lines[k].size(); c += 4) t->members.push_back(std::stoi(lines[k].substr(c, 4)));
            continue;
        }
        if (at(l, 0, "             OUT:")) {
            out_part = true;
            continue;
        }
        // Zone lines: "Zone kkk to nnn" (21 blanks before) in zone tables,
        // "Zone kkk to L" and "Zone L to kkk" (22 blanks) in composite tables;
        // the other zone is k in both parts.
        if (blank_to(l, 21) && at(l, 21, "Zone") && at(l, 28, " to")) {
            (out_part ? t->out_zones[std::stoi(l.substr(31, 3))] : t->in_zones[std::stoi(l.substr(25, 3))]) =
                value_after_equals(l);
            continue;
        }
        // In the IN part the other zone stands first (columns 26 to 28), in the OUT part second
        // (31 to 33).
        if (blank_to(l, 22) && at(l, 22, "Zone")) {
            const std::string other = out_part ? l.substr(31, 3) : l.substr(26, 3);
            (out_part ? t->out_zones : t->in_zones)[std::stoi(other)] = value_after_equals(l);
            continue;
        }
        if (l.find("Total IN =") != std::string::npos) {
            t->total_in = value_after_equals(l);
        } else if (l.find("Total OUT =") != std::string::npos) {
            t->total_out = value_after_equals(l);
        } else if (l.find("IN - OUT =") != std::string::npos) {
            t->in_minus_out = value_after_equals(l);
        } else if (l.find("Percent Discrepancy =") != std::string::npos) {
            t->percent = value_after_equals(l);
            t->last_line = static_cast<int>(i);
            // Lines up to the next title are now skipped by the null test above.
            t = nullptr;
        } else if (l.size() > 36 && at(l, 34, " =") && l.find_first_not_of(' ') >= 18) {
            (out_part ? t->out_terms : t->in_terms).emplace_back(l.substr(18, 16), value_after_equals(l));
        }
    }
    return tables;
}

}  // namespace pelorin::test
