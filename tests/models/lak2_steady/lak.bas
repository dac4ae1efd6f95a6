STEADY LAKE OVER ONE CELL, FEEDING A STREAM REACH IN THE NEXT
HEADS HELD NEAR 95 BY GENERAL-HEAD BOUNDARIES OF CONDUCTANCE 100
         1         1         2         1         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT       95.0
       1.0         1       1.0                   0
