/*
 * Builds one JSON object whose "blocks" array follows the catalogue's order. catalogue_to_json
 * makes an object for each block type and leaves its two port specs to port_json and its two
 * parameter lists to params_json. Optional values become keys only when they are set, so the
 * absence of a key tells the reader there is no value.
 */
#include "catalogue_json.hpp"

namespace orvel::studio {

namespace {

Json port_json(const orvel::gen::PortSpec& p) {
  Json j = {{"count", p.count.shown()}, {"free", p.free}, {"name", p.name},
            {"meaning", p.meaning}, {"unit", p.unit}};
  long literal = 0;
  // Here "fixed" is a number, present only when literal() succeeds; in params_json the same key is
  // a boolean and is always present.
  if (p.count.literal(&literal)) j["fixed"] = literal;
  if (p.min) j["min"] = *p.min;
  if (p.max) j["max"] = *p.max;
  return j;
}

Json params_json(const std::vector<orvel::gen::ParamItem>& items) {
  Json a = Json::array();
  for (const orvel::gen::ParamItem& p : items) {
    Json j = {{"name", p.name}, {"meaning", p.meaning}, {"unit", p.unit},
              {"count", p.count.shown()}, {"fixed", p.fixed}, {"live", p.live}};
    if (p.default_text) j["default"] = *p.default_text;
    // A parameter without listed values gets no "values" key, rather than an empty array.
    if (!p.values.empty()) {
      Json v = Json::array();
      for (const auto& [value, meaning] : p.values) v.push_back({{"value", value}, {"meaning", meaning}});
      j["values"] = v;
    }
    a.push_back(j);
  }
  return a;
}

}  // namespace

Json catalogue_to_json(const orvel::gen::Catalogue& catalogue) {
  Json blocks = Json::array();
  for (const orvel::gen::BlockType& b : catalogue.blocks) {
    Json j = {{"type", b.type}, {"family", b.family}, {"summary", b.summary},
              {"inputs", port_json(b.inputs)}, {"outputs", port_json(b.outputs)},
              {"real", params_json(b.real)}, {"int", params_json(b.ints)},
              {"has_str", b.has_str}, {"str_meaning", b.str_meaning},
              {"continuous_state", b.continuous_state}, {"discrete_update", b.discrete_update},
              {"device", b.device}};
    if (b.str_default) j["str_default"] = *b.str_default;
    blocks.push_back(j);
  }
  return Json{{"blocks", blocks}};
}

}  // namespace orvel::studio
