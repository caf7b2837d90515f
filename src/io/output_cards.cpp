// The output card handler. So far it takes the switches of the mesh dumps, which the mesh reader
// and geometry test after the card loop.
#include "cards/card_readers.h"
#include "cards/cards.h"
#include "io/io.h"

namespace tav {

void OUTPUT_CARDS(const std::string& keyword, bool& found) {
  found = true;
  int status = 0;
  if (keyword_is(keyword, {"NODE_TO_CELL_OUTPUT", "OUTPUT_NODE_TO_CELL"})) {
    CARD_BOOLEAN(kCardUnit, output.nodetocellout, status);
  } else if (keyword_is(keyword, {"CELL_TO_NODE_OUTPUT", "OUTPUT_CELL_TO_NODE"})) {
    CARD_BOOLEAN(kCardUnit, output.celltonodeout, status);
  } else if (keyword_is(keyword, {"CELL_TO_CELL_OUTPUT", "OUTPUT_CELL_TO_CELL"})) {
    CARD_BOOLEAN(kCardUnit, output.celltocellout, status);
  } else if (keyword_is(keyword, {"CELL_FROM_CELL_OUTPUT", "OUTPUT_CELL_FROM_CELL"})) {
    CARD_BOOLEAN(kCardUnit, output.cellfromcellout, status);
  } else if (keyword_is(keyword, {"GEOMETRY_OUTPUT", "OUTPUT_GEOMETRY", "GEO_CELLS_OUTPUT", "OUTPUT_GEO_CELLS"})) {
    CARD_BOOLEAN(kCardUnit, output.geometryout, status);
  } else {
    found = false;
  }
}

}  // namespace tav
