// The named queries of the data module: fixed statements that the tree
// drawing, the layout and the charts open by name. Each is a work query with
// its lines already added.
#pragma once

#include "store/query.h"

namespace taviron {

class Tbd;

enum class NamedQuery {
  Query1,  // every node with its father's position (perex, perey): the father lines
  Query2,  // every node in Ordre order: the layout
  Query3,  // the response times of every request with "client-rw": request history
  Query8,  // per-client averages of every result column, in Ordre order
};

// A query holding the named statement's lines, ready to open.
Query named_query(Tbd& bd, NamedQuery which);

}  // namespace taviron
