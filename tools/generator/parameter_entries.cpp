// The catalogue's name of every parameter entry of a block instance.
#include <algorithm>

#include "generator.hpp"

namespace orvel::gen {

std::vector<ParamEntry> parameter_entries(const Block& b, bool integers) {
  const std::vector<ParamItem>& items = integers ? b.block_type->ints : b.block_type->real;
  const std::size_t total = integers ? b.ints.size() : b.real.size();
  CountContext ctx;
  ctx.nin = static_cast<int>(b.in.size());
  ctx.nout = static_cast<int>(b.out.size());
  ctx.ints = &b.ints;
  ctx.reals = &b.real;
  std::vector<ParamEntry> entries;
  for (const ParamItem& p : items) {
    if (entries.size() >= total) break;
    const long c = p.count.rest ? static_cast<long>(total - entries.size())
                                : p.count.evaluate(ctx, nullptr);
    // A value the table order relies on is fixed for this instance.
    const bool fixed =
        p.fixed || std::find(b.pinned.begin(), b.pinned.end(), p.name) != b.pinned.end();
    const bool live = !fixed && p.live;
    for (long k = 0; k < c; ++k) entries.push_back(ParamEntry{p.name, k, c, fixed, live});
  }
  return entries;
}

}  // namespace orvel::gen
