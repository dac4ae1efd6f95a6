ROW MODEL R IN TWO LAYERS WITH A RESERVOIR OVER COLUMN 11
TRANSMISSIVITY 100 IN EACH LAYER, VERTICAL CONDUCTANCE 100, COLUMN 1 FIXED IN BOTH
         2         1        11         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1
    -999.0       0.0
CONSTANT       90.0
CONSTANT       90.0
       1.0         1       1.0                   0
