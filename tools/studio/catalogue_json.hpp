// The block catalogue as the page's palette and parameter panel read it.
#pragma once

#include "diagram_doc.hpp"
#include "generator.hpp"

namespace orvel::studio {

Json catalogue_to_json(const orvel::gen::Catalogue& catalogue);

}  // namespace orvel::studio
