TRANSIENT LAKE OVER ONE CELL THAT EMPTIES
HEAD HELD NEAR 99.5 BY A GENERAL-HEAD BOUNDARY OF CONDUCTANCE 100
         1         1         1         2         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT       99.5
       3.0         3       1.0
       3.0         3       1.0
