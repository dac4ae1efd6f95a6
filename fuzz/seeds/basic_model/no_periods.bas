ROW MODEL R
SEEDS
         1         1        11         0         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1
    -999.0       0.0
CONSTANT      100.0
