ZONE BUDGET MODEL Z2: ONE LAYER, ONE ROW, FOUR COLUMNS OF 100 BY 100, TRANSIENT
TRANSMISSIVITY 100, STORAGE 1E-3, COLUMN 1 FIXED AT 10, A WELL OF -100 IN COLUMN 4
         1         1         4         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1
    -999.0       0.0
CONSTANT       10.0
       1.0         1       1.0        TR         0
