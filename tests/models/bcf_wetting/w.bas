WETTING AND DRYING: TWO LAYERS OF FIVE COLUMNS
WELL IN LAYER 2 COLUMN 5 IN PERIOD 1, NONE IN PERIOD 2
         2         1         5         2         4

         1         0
CONSTANT 1
INTERNAL 1 (FREE) -1
-1 1 1 1 1
    -999.0       0.0
CONSTANT 15.0
CONSTANT 15.0
       1.0         1       1.0                   0
       1.0         1       1.0                   0
