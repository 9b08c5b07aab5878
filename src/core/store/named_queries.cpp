/*
 * Builds one of four fixed statements, line by line, on a query obtained from bd, and returns it
 * without opening it.
 */
#include "store/named_queries.h"

#include "store/bd_p.h"
#include "store/strategy_table.h"

namespace taviron {

Query named_query(Tbd& bd, NamedQuery which) {
  Query q = bd.query();
  switch (which) {
    case NamedQuery::Query1:
      // The inner join leaves out a node whose pere names no noeud.
      q.add("select a.* , b.x perex, b.y perey ")
          .add("from distrib a, distrib b")
          .add("where a.pere=b.noeud");
      break;
    case NamedQuery::Query2:
      q.add("select a.* ").add("from distrib a").add("order by a.ordre");
      break;
    case NamedQuery::Query3:
      q.add("select " + each_result_column("{low}", ",") + ", client||'-'||rw client").add("from interrog");
      break;
    case NamedQuery::Query8:
      // Each average takes its column's own name; ordre joins the grouping because it is selected
      // and sorted on.
      q.add("select client,ordre," + each_result_column("avg({low}){low}", ","))
          .add("from interrog, distrib")
          .add("where client=noeud")
          .add("group by client, ordre")
          .add("order by ordre");
      break;
  }
  return q;
}

}  // namespace taviron
