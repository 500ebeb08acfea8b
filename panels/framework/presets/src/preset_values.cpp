/*
 * Turns live control values and panel flags into preset text and back. BuildPresetValue joins the
 * groups of a type, each written as numbers with commas between them and a semicolon at the end;
 * RecallPresetValue cuts the text up again and applies it group by group. A number is tied to its
 * control by position alone, so both directions must walk the same tables in the same order.
 * Nothing is kept between calls: values pass through the PresetTarget.
 */
#include <charconv>

#include "preset_panel.h"
#include "preset_values.h"

namespace presets {

namespace {

// Strips count from 1. A strip outside the list gives 0, so an item may leave partner_ids or
// write_ids empty.
int Entry(const std::vector<int>& list, int strip) {
  return strip >= 1 && static_cast<size_t>(strip) <= list.size() ? list[strip - 1] : 0;
}

// A whole decimal number, optionally signed, with blanks around it.
bool ParseNumber(std::string_view token, int* value) {
  while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
  // std::from_chars accepts a minus sign but no plus sign.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return false;
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), *value);
  // The end check refuses tokens such as "12x", of which from_chars would take the 12; a number
  // too large for int fails by its error code.
  return error == std::errc() && end == token.data() + token.size();
}

}  // namespace

std::string BuildPresetGroup(const PresetGroup& group, int strip, PresetTarget& target) {
  std::string text;
  for (const auto& item : group.items) {
    int id = Entry(item.ids, strip);
    int number = 0;
    if (item.kind == PresetItem::Kind::PanelState) {
      number = target.GetState(id);
    } else if (id == kConstantLinkMarker) {
      number = 1;
    } else if (id != 0 && !target.GetControl(id, &number)) {
      // A control that cannot be read still fills its field, as 0, so that later numbers keep
      // their places.
      number = 0;
    }
    text += std::to_string(number);
    text += ',';
  }
  // Turns "5,0,1," into "5,0,1;". A group without items adds no text, not even a semicolon.
  if (!text.empty()) text.back() = ';';
  return text;
}

void ApplyPresetGroup(const PresetGroup& group, int strip, std::string_view text, PresetTarget& target) {
  size_t k = 0;
  while (k < group.items.size() && !text.empty()) {
    size_t end = text.find_first_of(",;");
    std::string_view token = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The item is used up before its number is checked: "4,,7" sets items one and three and leaves
    // the second as it was.
    const PresetItem& item = group.items[k++];
    int number = 0;
    if (!ParseNumber(token, &number)) continue;
    int id = Entry(item.ids, strip);
    if (id == 0) continue;
    if (item.kind == PresetItem::Kind::PanelState) {
      target.SetState(id, number);
      continue;
    }
    if (id == kConstantLinkMarker) continue;
    int write = Entry(item.write_ids, strip);
    if (write < 0) continue;
    if (write == 0) write = id;
    target.SetControl(write, number);
    target.ControlChanged(write);
    if (int partner = Entry(item.partner_ids, strip); partner != 0) {
      target.SetControl(partner, number);
      if (item.notify_partner) target.ControlChanged(partner);
    }
  }
}

std::vector<std::string> SplitPresetGroups(std::string_view value) {
  std::vector<std::string> groups;
  while (!value.empty()) {
    size_t end = value.find(';');
    if (end == std::string_view::npos) {
      groups.emplace_back(value);
      break;
    }
    // Empty groups are dropped, so "1,2;;3;" gives "1,2;" and "3;"; a tail without a semicolon is
    // kept as the last group.
    if (end > 0) groups.emplace_back(value.substr(0, end + 1));
    value.remove_prefix(end + 1);
  }
  return groups;
}

int CountSeparators(std::string_view text) {
  int n = 0;
  for (char c : text) n += c == ',' || c == ';';
  return n;
}

std::string BuildPresetValue(const PresetPanel& panel, int type, int strip, PresetTarget& target) {
  if (type < 0 || static_cast<size_t>(type) >= panel.dialog_types.size()) return {};
  std::string value;
  for (const auto& ref : panel.dialog_types[type].groups) {
    if (ref.group < 0 || static_cast<size_t>(ref.group) >= panel.groups.size()) continue;
    value += BuildPresetGroup(panel.groups[ref.group], ref.strip ? ref.strip : strip, target);
  }
  return value;
}

void RecallPresetValue(const PresetPanel& panel, int type, int strip, std::string_view value, PresetTarget& target,
                       LinkQuery* links) {
  if (type < 0 || static_cast<size_t>(type) >= panel.dialog_types.size()) return;
  const PresetType& t = panel.dialog_types[type];
  auto group_of = [&](const PresetGroupRef& ref) -> const PresetGroup* {
    return ref.group >= 0 && static_cast<size_t>(ref.group) < panel.groups.size() ? &panel.groups[ref.group]
                                                                                  : nullptr;
  };
  // Several groups are matched with their texts by position, and surplus on either side is
  // ignored. A type with one group gets the whole value instead, where a semicolon separates like
  // a comma: "1,2;3;" fills three items.
  if (t.groups.size() != 1) {
    std::vector<std::string> texts = SplitPresetGroups(value);
    for (size_t g = 0; g < t.groups.size() && g < texts.size(); ++g)
      if (const PresetGroup* group = group_of(t.groups[g]))
        ApplyPresetGroup(*group, t.groups[g].strip ? t.groups[g].strip : strip, texts[g], target);
    return;
  }
  const PresetGroup* group = group_of(t.groups[0]);
  if (!group) return;
  int s = t.groups[0].strip ? t.groups[0].strip : strip;
  ApplyPresetGroup(*group, s, value, target);
  // Strips 1 and 2 are pair 0, strips 9 and 10 pair 4. Without a LinkQuery nothing is copied.
  if (t.copy_to_linked_partner && links && s >= 1 && s <= 10 && links->PairLinked((s - 1) / 2)) {
    // The partner gets the whole first group, never a number cut in half.
    std::vector<std::string> texts = SplitPresetGroups(value);
    if (!texts.empty()) ApplyPresetGroup(*group, s % 2 == 1 ? s + 1 : s - 1, texts[0], target);
  }
}

}  // namespace presets
