FRACTURED WELL ROW MODEL
COLUMN 1 FIXED AT 100 AND 90, A WELL OVER BOTH LAYERS IN COLUMN 2
         2         1         2         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1
INTERNAL 1 (FREE) -1
-1 1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
100.0 100.0
INTERNAL 1.0 (FREE) -1
90.0 90.0
       1.0         1       1.0
