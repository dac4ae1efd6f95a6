ROW MODEL R WITH A RESERVOIR: ONE LAYER, ONE ROW, ELEVEN COLUMNS OF 10 BY 10
TRANSMISSIVITY 100, COLUMN 1 FIXED, RESERVOIR 1 OVER COLUMN 11
         1         1        11         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1
    -999.0       0.0
CONSTANT       90.0
       1.0         1       1.0                   0
