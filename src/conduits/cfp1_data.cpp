/*
 * Sizes the shared arrays of the conduit process in two independent groups: one by node count,
 * tube count and, for the cell-to-node map, the grid; the other over the model grid alone. Both
 * functions take the extents from the structs at the moment of the call, so a count changed
 * afterwards resizes nothing. The quoted names are what the listing shows when an allocation
 * fails.
 */
#include "conduits/cfp1_data.hpp"

namespace pelorin {

void create_pipe_arrays(SharedData& s, ConduitData& c) {
    const int n = c.MXNODE;
    const int t = c.MXTUBE;
    // Stored before the arrays are created, because the matrix and pivot extents below read it
    // back from c.
    c.CFP_NR_ORDER = n;

    c.NBR.create(s, "NBR", n, NBR_COLUMNS);
    c.TUBE_NODES.create(s, "TUBE_NODES", t, 3);
    c.CELL_NODE.create(s, "CELL_NODE", s.NCOL, s.NROW, s.NLAY);

    c.GEOHIGHT.create(s, "GEOHIGHT", n);
    c.NODE_XYZ.create(s, "NODE_XYZ", n, 4);
    c.NODE_TOP.create(s, "NODE_TOP", n);
    c.NODE_BOT.create(s, "NODE_BOT", n);
    // Zero is a real fixed head, since only -1 marks a computed one, so is_fixed_head_node takes
    // every node as fixed until the input is stored.
    c.FIXED_HEAD.create(s, "FIXED_HEAD", n);
    c.EXCH_COEF.create(s, "EXCH_COEF", n);

    c.TUBE_DATA.create(s, "TUBE_DATA", t, 6);
    c.TORTUOSITY.create(s, "TORTUOSITY", t);
    c.ROUGH_INPUT.create(s, "ROUGH_INPUT", t);
    c.TUBE_FLOW.create(s, "TUBE_FLOW", t, 2);
    c.TUBE_RE.create(s, "TUBE_RE", t);
    c.TUBE_REGIME.create(s, "TUBE_REGIME", t);

    c.HCON.create(s, "HCON", n);
    c.HCON_ITER.create(s, "HCON_ITER", n);
    c.HCON_OLD.create(s, "HCON_OLD", n);
    c.HCON_CONVERGED.create(s, "HCON_CONVERGED", n);
    // The matrix is dense, so memory grows with the square of the node count: 1000 nodes take
    // 1,000,000 doubles, about 8 MB.
    c.CFP_NR_MATRIX.create(s, "CFP_NR_MATRIX", c.CFP_NR_ORDER, c.CFP_NR_ORDER);
    c.PIVOT_RECORD.create(s, "PIVOT_RECORD", c.CFP_NR_ORDER);
    c.CFP_NR_RESIDUAL.create(s, "CFP_NR_RESIDUAL", n);

    c.EXCH_COND.create(s, "EXCH_COND", n);
    c.EXCH_WORK.create(s, "EXCH_WORK", n);
    c.RCH_FRACTION.create(s, "RCH_FRACTION", n);
    c.RCH_FRACTION_OLD.create(s, "RCH_FRACTION_OLD", n);
    c.QDIR.create(s, "QDIR", n);

    c.NODE_EXCH_Q.create(s, "NODE_EXCH_Q", n);
    c.QMAT.create(s, "QMAT", n);
    c.NODE_STOR_SUM.create(s, "NODE_STOR_SUM", n);
    c.NSTOR.create(s, "NSTOR", n);
    c.QTUB.create(s, "QTUB", n, TUBE_SLOTS);
    c.QFIX.create(s, "QFIX", n);
    c.NODE_IN.create(s, "NODE_IN", n);
    c.NODE_OUT.create(s, "NODE_OUT", n);
    c.NODE_TUBE_IN.create(s, "NODE_TUBE_IN", n);
    c.NODE_TUBE_OUT.create(s, "NODE_TUBE_OUT", n);
}

void create_layer_grid_arrays(SharedData& s, ConduitData& c) {
    c.CL_COND_ROW_LAM.create(s, "CL_COND_ROW_LAM", s.NCOL, s.NROW, s.NLAY);
    c.CL_COND_COL_LAM.create(s, "CL_COND_COL_LAM", s.NCOL, s.NROW, s.NLAY);
    c.CL_COND_ROW_CUR.create(s, "CL_COND_ROW_CUR", s.NCOL, s.NROW, s.NLAY);
    c.CL_COND_COL_CUR.create(s, "CL_COND_COL_CUR", s.NCOL, s.NROW, s.NLAY);
    c.CL_TURB_ROW.create(s, "CL_TURB_ROW", s.NCOL, s.NROW, s.NLAY);
    c.CL_TURB_COL.create(s, "CL_TURB_COL", s.NCOL, s.NROW, s.NLAY);
    c.CL_TURB_CODE.create(s, "CL_TURB_CODE", s.NCOL, s.NROW, s.NLAY);
}

}  // namespace pelorin
