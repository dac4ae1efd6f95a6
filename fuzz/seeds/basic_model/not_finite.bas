ROW MODEL R
SEEDS
         1         1        11         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
100.0 1e39 INF NAN 1e309 1 1 1 1 1 1
    1.0E39         1       1.0                   0
