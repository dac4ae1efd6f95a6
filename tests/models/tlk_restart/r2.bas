CELL BEHIND A CONFINING UNIT, CONDUCTANCE 1 TO A FIXED HEAD OF 1
LAYER 2 FIXED AT 0
         2         1         2         2         4

         1         0
INTERNAL 1 (FREE) -1
-1 1
CONSTANT -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
1.0 0.0
CONSTANT 0.0
       1.0        10       1.0        TR         0
       1.0        10       1.0        TR         0
