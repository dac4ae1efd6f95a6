ROW MODEL R
ONE LAYER ONE ROW ELEVEN COLUMNS, NO STRESS PERIODS
         1         1        11         0         4

         0         1
INTERNAL 1 (FREE) 3
-1 1 1 1 1 1 1 1 1 1 1
    -999.0       0.0
INTERNAL 1.0 (FREE) 12
100. 100. 100. 100. 100. 100. 100. 100. 100. 100. 100.
