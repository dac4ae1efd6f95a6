TMP STRIP OF CODE 43 BETWEEN FIXED HEADS 20 AND 10
ONE STEP OF 5, PRIMARY STORAGE DOUBLED
         1         1        11         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
20.0 19.0 18.0 17.0 16.0 15.0 14.0 13.0 12.0 11.0 10.0
       5.0         1       1.0        TR         0
