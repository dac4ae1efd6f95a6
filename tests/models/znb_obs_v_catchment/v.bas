SMALL V-CATCHMENT: TWO HILLSLOPES OF 200 BY 400 (CROSS SLOPE 0.05) AROUND A MIDDLE COLUMN
20 WIDE, SLOPE 0.02 ALONG IT; AN AQUIFER BENEATH, ITS LAST ROW FIXED AT 5
         1         4         5         1         1

         1         0
INTERNAL 1 (FREE) -1
1 1 1 1 1
1 1 1 1 1
1 1 1 1 1
-1 -1 -1 -1 -1
    -999.0       0.0
CONSTANT       5.0
     100.0         5       1.0        TR         0
