STREAM REACH BALANCE: ONE LAYER, ONE ROW, THREE COLUMNS OF 100 BY 100
HEADS HELD BY GENERAL-HEAD BOUNDARIES OF CONDUCTANCE 1E4, CELLS ALMOST UNCOUPLED
         1         1         3         1         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT       90.0
       1.0         1       1.0                   0
