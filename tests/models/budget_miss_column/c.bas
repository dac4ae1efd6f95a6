BUDGET MISS: ONE COLUMN OF FOUR CELLS, TWO STEPS WITHOUT STORAGE
ROWS 1 AND 4 HELD AT 100 AND 90, ROWS 2 AND 3 START AT 100
         1         4         1         1         4

         1         0
INTERNAL 1 (FREE) -1
-1
1
1
-1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
100.0
100.0
100.0
90.0
       2.0         2       1.0        TR         0
