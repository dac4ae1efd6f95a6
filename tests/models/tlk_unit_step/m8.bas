M8 STEP THROUGH A CONFINING UNIT
LAYER 1: COLUMN 1 FIXED AT 1, COLUMN 2 STARTS AT 0; LAYER 2 FIXED AT 0
         2         1         2         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1
CONSTANT -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
1.0 0.0
CONSTANT 0.0
       5.0        50      1.05        TR         0
